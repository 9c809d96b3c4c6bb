/*
 * Finishes a data file that was built with a zeroed header. It looks up the header layout for the
 * file kind and writes the signature, seeds and UTF-8 flag. It then computes a check byte over the
 * body and, when seeds are set and scrambling is asked for, scrambles the body. Writer_WriteFile
 * stores the bytes, creating parent folders first.
 */
#include "writer/DataFileSeal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

void Writer_SealDataFile(std::vector<uint8_t>& file, DataFileKind kind,
                         const DataFileSealOptions& options) {
    const DataFileLayout& layout = DataFile_Layout(kind);
    // A file too short for its header is padded with zeros so every header index below is in
    // range.
    if (file.size() < layout.headerSize)
        file.resize(layout.headerSize, 0);

    const bool anySeed = options.seeds[0] || options.seeds[1] || options.seeds[2];
    // A file is plain when no seed is set or scrambling is off. With seeds set but scramble false,
    // the check byte is still written.
    const bool plain = !anySeed || !options.scramble;
    if (layout.signatureAt[0] >= 0) {
        // A scrambled file must not carry the complete signature, or it reads as plain.
        const char letter = kind == DATAFILE_MAP ? 'M' : options.kindLetter;
        const char signature[5] = {'V', 'O', 'R', 'N', letter};
        for (int k = 0; k < 5; ++k)
            file[layout.signatureAt[k]] = plain ? static_cast<uint8_t>(signature[k]) : 0;
    }
    // Game.dat keeps its second seed where a plain file has its kind letter.
    for (int k = 0; k < 3; ++k)
        if (!(plain && layout.seedAt[k] == layout.signatureAt[4]))
            file[layout.seedAt[k]] = options.seeds[k];
    file[layout.utf8At] = options.utf8 ? 'U' : 0;

    const size_t checkedEnd = std::min(options.checkedEnd, file.size());
    if (layout.checkAt >= 0 && anySeed) {
        unsigned sum = 0;
        // The check is the low byte of the sum of the body bytes up to checkedEnd: bytes 1, 2 and
        // 255 sum to 258, which is stored as 2.
        for (size_t i = layout.headerSize; i < checkedEnd; ++i)
            sum += file[i];
        file[layout.checkAt] = static_cast<uint8_t>(sum);
    }
    // The check byte is computed before scrambling, so it covers the unscrambled body.
    if (!plain)
        DataFile_Descramble(file, layout.headerSize, file.size(), 3, options.seeds,
                            DESCRAMBLE_NONE, nullptr, "");
}

bool Writer_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
