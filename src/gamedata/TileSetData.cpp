#include "gamedata/TileSetData.h"

#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/GamedataNotice.h"
#include "catalog/MessageCatalog.h"
#include "data/ReadBudget.h"

int g_TileSetFormat = 4;

namespace {

constexpr size_t STRING_MIN_BYTES = 4;

// Images stored at each format level.
size_t StoredImages(int level) { return level >= 4 ? 32 : level == 3 ? 16 : 8; }

// Inserts `count` zeros at `at`; a list too short to have that index (only a
// damaged record) is first padded with zeros up to it.
template <class T>
void InsertZeros(std::vector<T>& list, size_t at, size_t count) {
    if (list.size() < at) list.resize(at, T{0});
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), count, T{0});
}

void ShowDamaged(const std::string& path) {
    if (Gamedata_BudgetRefused()) {
        Gamedata_ShowTooLarge(path);
        return;
    }
    Gamedata_MessageBox(Msg_Translate("ファイル読み込みエラー"),
                        Msg_Translate("タイルセットデータの読み込みに失敗しました") + std::string("\r\n\r\n") + path,
                        GD_BOX_OK_CANCEL);
}

}  // namespace

TileSetData::TileSetData() : chipBytes(32), chipFlags(32, 0) {
    for (size_t i = 0; i < chipBytes.size(); ++i) chipBytes[i] = static_cast<uint8_t>(i);
}

bool TileSetData::Read() {
    DataReader& in = g_DataReader;
    const int level = g_TileSetFormat;
    name = Gamedata_ReadText(in);
    const size_t stored = StoredImages(level);
    for (size_t i = 0; i < imageFiles.size(); ++i) imageFiles[i] = i < stored ? Gamedata_ReadText(in) : std::string{};
    const uint8_t check = in.ReadByte();
    const int32_t n = in.ReadCount(1);
    // Older layouts get up to 24 entries more in each list below.
    if (!Gamedata_TakeList(in, int64_t{n} + 24, 1)) return false;
    chipBytes = in.ReadBytes(static_cast<size_t>(n));
    in.ReadByte();
    const int32_t m = in.ReadCount(level == 1 ? 1 : 4);
    if (in.Failed() || !Gamedata_TakeList(in, int64_t{m} + 24, sizeof(int32_t))) return false;
    chipFlags.assign(static_cast<size_t>(m), 0);
    for (auto& f : chipFlags) f = level == 1 ? in.ReadByte() : in.ReadInt();
    if (in.Failed()) return false;

    // Widen older layouts to level 4: chip entries 8..15 and 16..31 were added
    // later, and the flag 0x200 took over from the 0x110 bits.
    if (level <= 2) {
        InsertZeros(chipBytes, 8, 8);
        InsertZeros(chipFlags, 8, 8);
        for (auto& f : chipFlags) {
            if ((f & 0x110) != 0) f |= 0x200;
        }
    }
    if (level <= 3) {
        InsertZeros(chipBytes, 16, 16);
        InsertZeros(chipFlags, 16, 16);
    }
    if (check != TILESET_RECORD_CHECK) {
        Gamedata_MessageBox("", Msg_Translate("タイルセットのロードに失敗しました、ファイル破損の可能性があります"),
                            GD_BOX_OK);
    }
    return true;
}

std::vector<TileSetData> TileSet_MakeDefaultList() { return std::vector<TileSetData>(1); }

int TileSet_LoadFile(std::vector<TileSetData>& list) {
    const std::string path = g_DataRoot + "BasicData/TileSetData.dat";
    if (Data_LoadFile(path, DATA_MAX_TILESET_BYTES) != DATA_LOADED) {
        ShowDamaged(path);
        return 0;
    }
    DataReader& in = g_DataReader;
    Gamedata_BudgetScope budget(in.Size(), GD_HOLD_TILESETS);
    auto fail = [&] {
        ShowDamaged(path);
        Data_FreeBuffer();
        return 0;
    };
    DataFileHeader header;
    if (!Gamedata_OpenBody(DATAFILE_STANDARD, 'M', path, header)) return fail();
    const uint8_t version = in.ReadByte();
    if (in.Failed() || version < TILESET_VERSION_L1 || version > TILESET_VERSION_L4) return fail();
    g_TileSetFormat = version - TILESET_VERSION_L1 + 1;

    // name, the stored images, check byte, two counts and the unused byte
    const size_t recordMin = STRING_MIN_BYTES * (1 + StoredImages(g_TileSetFormat)) + 1 + 4 + 1 + 4;
    const int32_t count = in.ReadCount(recordMin);
    if (in.Failed()) return fail();
    // Every record with its two default lists, the copies of the old ones
    // included.
    const TileSetData blank;
    const int64_t recordBytes = static_cast<int64_t>(sizeof blank) + Read_HeapBytes(blank.chipBytes.capacity()) +
                                Read_HeapBytes(static_cast<int64_t>(blank.chipFlags.capacity() * sizeof(int32_t)));
    if (!Gamedata_TakeMemory(in, count, recordBytes)) return fail();
    // Records are read over the entries they replace; a file cut short changes
    // nothing, while a wrong closing byte keeps what was read.
    std::vector<TileSetData> loaded = list;
    if (static_cast<size_t>(count) < loaded.size()) loaded.resize(static_cast<size_t>(count));
    loaded.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (i == loaded.size()) loaded.emplace_back();
        if (!loaded[i].Read()) return fail();
    }
    const uint8_t closing = in.ReadByte();
    if (in.Failed()) return fail();
    list = std::move(loaded);
    budget.Keep();
    if (closing != TILESET_CLOSING) return fail();
    if (!Gamedata_VerifyBody(header, path)) {
        Data_FreeBuffer();
        return 0;
    }
    Data_FreeBuffer();
    return 1;
}
