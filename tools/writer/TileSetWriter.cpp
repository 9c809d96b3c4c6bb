/*
 * Builds a tile-set data file: ten zero bytes, a version byte and the record count, then for each
 * record its name, its image file names, a check byte, the chip bytes and the chip flags, and
 * finally a closing byte. The whole buffer is then sealed with kind letter 'M'.
 */
#include "writer/TileSetWriter.h"

#include "writer/ByteWriter.h"

std::vector<uint8_t> Writer_TileSetFile(const std::vector<TileSetData>& list, const TileSetWriteOptions& options) {
    ByteWriter w(options.seal.utf8);
    w.Bytes(std::string(10, '\0'));
    w.U8(static_cast<uint8_t>(TILESET_VERSION_L1 + options.level - 1)).I32(static_cast<int32_t>(list.size()));
    // Level 4 and up stores 32 image names, level 3 stores 16 and levels 1 and 2 store 8, so
    // imageFiles must hold at least that many.
    const size_t images = options.level >= 4 ? 32 : options.level == 3 ? 16 : 8;
    for (const auto& t : list) {
        w.Str(t.name);
        for (size_t i = 0; i < images; ++i) w.Str(t.imageFiles[i]);
        w.U8(options.recordCheck);
        w.I32(static_cast<int32_t>(t.chipBytes.size()));
        w.Bytes(t.chipBytes.data(), t.chipBytes.size());
        w.U8(0);
        w.I32(static_cast<int32_t>(t.chipFlags.size()));
        for (int32_t f : t.chipFlags) {
            if (options.level == 1) {
                w.U8(static_cast<uint8_t>(f));
            } else {
                w.I32(f);
            }
        }
    }
    w.U8(options.closing);
    std::vector<uint8_t> file = w.Take();
    DataFileSealOptions seal = options.seal;
    seal.kindLetter = 'M';
    Writer_SealDataFile(file, DATAFILE_STANDARD, seal);
    return file;
}
