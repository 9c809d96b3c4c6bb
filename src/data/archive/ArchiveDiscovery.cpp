/*
 * Finds the descriptor that names the archive extension and key string, classifies a candidate
 * archive by its header, and lists the archives in a folder. Archive_LocateDataArchive walks the
 * base names and extensions, reads the first file that exists up to the descriptor size, and
 * passes it to Archive_ReadDescriptor. That function unmasks a copy with the run time's generator
 * and picks out the key characters. A sound descriptor sets the global g_ArchiveExt. Paths go
 * through Path_ResolveCase so that names match whatever their case on disk.
 */
#include "data/archive/ArchiveDiscovery.h"

#include "data/GameFiles.h"

#include "data/PathResolve.h"
#include "data/archive/ArchiveFormat.h"
#include "data/archive/ArchiveSettings.h"
#include "platform/MsRand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// In this file only Archive_LocateDataArchive changes it, and only when a descriptor reads as
// sound.
std::string g_ArchiveExt = ".vorn";

const char* const g_ArchiveExtList[ARCHIVE_EXTENSION_COUNT] = {
    ".vorn", ".data", ".pak", ".bin", ".assets", ".content", ".res", ".resource"};
const char* const g_ArchiveDescriptorNames[ARCHIVE_DESCRIPTOR_NAME_COUNT] = {"Game", "List", "Data2", "GameFile",
                                                                             "BasicData2"};

namespace {

// Reads in 4096-byte chunks and stops appending once at least `limit` bytes are held. It returns
// false only when the file cannot be opened, so a short read still gives true with fewer bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    std::FILE* f = GameFiles_OpenPath(path, nullptr);
    if (!f) return false;
    out.clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < limit) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Game files were named on a case-insensitive system; find them in any case.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(Path_ResolveCase(path), ec);
}

// Lowers ASCII letters only and ignores the locale, so the bytes of multi-byte names compare
// unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

bool Archive_ReadDescriptor(const std::vector<uint8_t>& bytes, std::string* keyString, int* extensionIndex) {
    // Every size and offset used below comes from the settings, not from the image.
    const ArchiveDescriptorParams& p = Archive_KeySettings().descriptor;
    // The image must hold the whole descriptor and the masked range must lie inside it. Bytes past
    // fileSize are ignored.
    if (bytes.size() < p.fileSize || p.rangeEnd > p.fileSize || p.rangeStart > p.rangeEnd ||
        p.guardOffset >= p.fileSize)
        return false;
    std::vector<uint8_t> d(bytes.begin(), bytes.begin() + p.fileSize);
    MsRand& rng = Plat_Rand();
    // The generator is seeded from one stored byte. Each byte of [rangeStart, rangeEnd) is then
    // XORed with one draw shifted right by `shift`, so the draws are consumed in byte order.
    rng.Seed(d[p.seedOffset]);
    for (uint32_t i = p.rangeStart; i < p.rangeEnd; ++i) d[i] ^= uint8_t(rng.Next() >> p.shift);
    const uint32_t n = d[p.lengthOffset];
    const int ext = d[p.extIndexOffset];
    // A length of 0 or over 127, or an index past the extension list, marks the image as unsound.
    if (n == 0 || n > 127 || ext >= ARCHIVE_EXTENSION_COUNT) return false;
    // Key characters are spread evenly over keySpan. With keySpan 100 and n 4 the stride is 25,
    // and the characters sit at keyStart, +25, +50 and +75.
    const uint32_t stride = p.keySpan / n;
    // The last character's offset is computed in 64 bits so a large stride cannot wrap past the
    // size check.
    if (stride == 0 || uint64_t(p.keyStart) + uint64_t(stride) * (n - 1) >= p.fileSize) return false;
    if (d[p.guardOffset] != p.guardValue) return false;
    std::string key;
    for (uint32_t i = 0; i < n; ++i) key += char(d[p.keyStart + i * stride]);
    if (keyString) *keyString = key;
    if (extensionIndex) *extensionIndex = ext;
    return true;
}

std::string Archive_LocateDataArchive(const std::string& folder) {
    for (const char* base : g_ArchiveDescriptorNames) {
        for (const char* ext : g_ArchiveExtList) {
            // Names are appended directly, which is why `folder` must end in a separator: "data/"
            // + "Game" + ".vorn".
            const std::string path = folder + base + ext;
            if (!IsRegularFile(path)) continue;
            std::vector<uint8_t> bytes;
            std::string key;
            int index = 0;
            const size_t limit = Archive_KeySettings().descriptor.fileSize;
            if (ReadWholeFile(Path_ResolveCase(path), bytes, limit) && Archive_ReadDescriptor(bytes, &key, &index)) {
                g_ArchiveExt = g_ArchiveExtList[index];
                return key;
            }
            return std::string();  // the first file found is the descriptor, sound or not
        }
    }
    return std::string();
}

int Shell_ProbeDataArchive(const std::string& path) {
    SafeFileError refused = SAFE_OK;
    std::FILE* f = GameFiles_OpenPath(path, &refused);
    // Any refusal other than not-found means something is at the path but it cannot be read as a
    // file.
    if (!f && refused != SAFE_NOT_FOUND) return ARCHIVE_PROBE_NOT_ARCHIVE;
    if (!f) {
        // Not a file: the game may be the plain folder of that name.
        const size_t slash = path.find_last_of("/\\");
        const size_t dot = path.rfind('.');
        // The extension is stripped only when the last dot follows the last separator.
        // "games/Game.vorn" gives "games/Game", while "my.games/Game" stays whole.
        std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? path.substr(0, dot)
                               : path;
        std::error_code ec;
        return fs::exists(Path_ResolveCase(base), ec) ? ARCHIVE_PROBE_FOLDER : ARCHIVE_PROBE_MISSING;
    }
    uint8_t h[ARCHIVE_HEADER_SIZE];
    const size_t got = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // A file shorter than a header is no archive; bytes it lacks decide nothing.
    if (got < ARCHIVE_HEADER_SIZE || Archive_Le16(h) != ARCHIVE_MAGIC) return ARCHIVE_PROBE_NOT_ARCHIVE;
    if (Archive_Le16(h + 2) != ARCHIVE_VERSION) return ARCHIVE_PROBE_TOO_OLD;
    // Bytes 44..47 are the header's flags, and their upper 16 bits are the archive type.
    switch (Archive_Le32(h + 44) >> 16) {
    case 0: return ARCHIVE_TYPE_PLAIN;
    case 300: return ARCHIVE_TYPE_300;
    case 314: return ARCHIVE_TYPE_314;
    default: return ARCHIVE_PROBE_UNKNOWN_TYPE;
    }
}

std::vector<std::string> Archive_ListFolderArchives(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    // Errors end the listing quietly, so a folder that cannot be opened gives an empty list.
    for (fs::directory_iterator it(Path_ResolveCase(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A name no longer than the extension, such as ".vorn" itself, is skipped.
        if (name.size() <= extension.size()) continue;
        bool match = std::equal(extension.begin(), extension.end(), name.end() - long(extension.size()),
                                [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
        std::error_code fec;
        if (match && it->is_regular_file(fec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
