#pragma once
#include "data/archive/ArchiveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds data archives: from a list of members in memory, or from a folder on
// disk. Tests and the demo game pack their fixtures with it; vorn-pack is its
// command line.

enum class PackCompression {
    Auto,        // LZ and then Huffman, each kept only when it saves bytes; Ogg streams as is
    Raw,         // stored as is
    Lz,          // LZ only
    Huffman,     // Huffman only
    LzHuffman,   // Huffman over LZ
};

struct PackMember {
    std::string path;  // relative, '/' separators, e.g. "BasicData/Game.dat"
    std::vector<uint8_t> data;
    uint64_t creationTime = 0;  // Windows file times
    uint64_t writeTime = 0;
};

struct PackOptions {
    std::string keyString;  // empty: the default key string
    bool noKey = false;     // nothing enciphered
    bool compressBlock = true;
    PackCompression compression = PackCompression::Auto;
    uint8_t huffmanSpanK = ARCHIVE_SPAN_WHOLE;  // 255: Huffman covers whole members
    uint32_t charCode = 65001;  // names are stored as given (UTF-8 by default)
    uint32_t typeFlags = 0;     // bits 16..31 of the header flags
};

// Builds the archive image. Fails (with `error`) on names that collide when
// compared without case, empty path components, or members too large to code.
bool Pack_BuildArchive(const std::vector<PackMember>& members, const PackOptions& options,
                       std::vector<uint8_t>& image, std::string* error);

// Every file below `folder`, sorted by path, with their modification times.
bool Pack_ReadFolder(const std::string& folder, std::vector<PackMember>& members, std::string* error);

// Packs `folder` into the archive file `outPath`.
bool Pack_ArchiveFolder(const std::string& folder, const std::string& outPath, const PackOptions& options,
                        std::string* error);

// The descriptor file that names the archive extension (index 0..7 in the
// extension list) and carries a key string (1..127 bytes), hidden with the
// parameters of the current archive key settings and the given seed byte.
bool Pack_BuildDescriptor(int extensionIndex, const std::string& keyString, uint8_t seed,
                          std::vector<uint8_t>& out, std::string* error);

bool Pack_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
