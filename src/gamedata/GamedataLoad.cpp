#include "gamedata/GamedataLoad.h"

#include "data/GameFiles.h"
#include "gamedata/DataReader.h"

bool Gamedata_OpenBody(DataFileKind kind, char kindLetter, const std::string& path,
                       DataFileHeader& header) {
    DataReader& in = g_DataReader;
    if (!DataFile_ReadHeader(in.Buffer(), kind, kindLetter, &header)) {
        in.Fail();
        return false;
    }
    DataFile_UnscrambleBody(in.MutableBuffer(), header, path);
    in.SetStringsUtf8(header.utf8);
    return in.Seek(header.bodyStart);
}

bool Gamedata_VerifyBody(const DataFileHeader& header, const std::string& path) {
    // A file that fails its check is renamed where the read found it (the
    // write folder's copy comes first).
    return DataFile_VerifyBody(g_DataReader.MutableBuffer(), header, g_DataReader.Pos(), GameFiles_FoundPath(path));
}
