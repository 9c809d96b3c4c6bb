// vorn-pack: packs a game's data folder (or any folder inside it) into a data
// archive, and writes the descriptor file that names the archive extension and
// key. A game's root (the folder holding Data/) is refused: its archive would
// hold Data/BasicData one level too deep, and no player reads that.
//
//   vorn-pack [options] FOLDER ARCHIVE
//   vorn-pack --descriptor FILE --ext-index N --key STRING [--seed N]
//
// Options for archives:
//   --type 10|11|12   archive type (default 10, the type the player's start-up
//                     takes first); the player opens it with the type's key string
//   --key STRING      key string in place of the type's (for readers given the key)
//   --no-key          store nothing enciphered
//   --raw-block       store the header block uncompressed
//   --store | --lz | --huffman | --lz-huffman   member coding (default: each step
//                     kept only where it makes the member smaller)
//   --span K          Huffman covers the first and last K KiB (255 = whole)
#include "data/archive/ArchiveSettings.h"
#include "writer/archive/ArchivePacker.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

int Usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: vorn-pack [--key S] [--type 10|11|12] [--no-key] [--raw-block]\n"
                 "                 [--store|--lz|--huffman|--lz-huffman] [--span K] FOLDER ARCHIVE\n"
                 "       vorn-pack --descriptor FILE --ext-index N --key S [--seed N]\n"
                 "Packs FOLDER (a game's data folder or a folder inside it) into the data archive\n"
                 "ARCHIVE, or writes a descriptor file that names the archive extension and key.\n"
                 "To ship a game packed, pack its data folder into Data.vorn in the folder shipped:\n"
                 "  vorn-pack Game/Data Shipped/Data.vorn\n"
                 "How each member is stored (one choice for the whole archive):\n"
                 "  (none given)   LZ, then Huffman, each kept only where it makes the member smaller;\n"
                 "                 Ogg movies and sounds, compressed already, are stored as they are\n"
                 "  --store        every member as it is: the largest archive, the quickest to read\n"
                 "  --lz           every member LZ-coded, even where that makes it larger\n"
                 "  --huffman      every member Huffman-coded (over its first and last K KiB with --span K)\n"
                 "  --lz-huffman   every member LZ-coded, then Huffman-coded\n"
                 "A movie stored as it is plays straight from the archive file; a coded one is decoded\n"
                 "whole into memory when shown (counted with VORN_SOUND_MEMORY_MB), and one larger than\n"
                 "that memory is refused. Leave the choice out, or pack with --store, to keep movies as\n"
                 "they are.\n");
    return asked ? 0 : 2;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The data folder a game's root holds (Data/ in any letter case, no link), as
// spelled on the disk; empty when `folder` is no root. A folder holding
// BasicData is a data folder, whatever else it holds.
std::string RootsDataFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string data;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (SameIgnoringCase(name, "BasicData") ||
            (name.size() > 10 && SameIgnoringCase(name.substr(0, 10), "BasicData.")))
            return {};
        std::error_code sec;
        if (data.empty() && SameIgnoringCase(name, "Data") && it->is_directory(sec) && !it->is_symlink(sec))
            data = name;
    }
    return data;
}

// A path as a shell reads it back: quoted when it holds anything but plain
// characters.
std::string ShellWord(const std::string& path) {
    bool plain = !path.empty();
    for (char c : path)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._-+,:@%=", c)) plain = false;
    if (plain) return path;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// When `archive` would be written inside `folder` (or below it), the same
// archive's name beside the folder, to suggest in its place; empty otherwise.
// Both are compared as resolved paths, so "./Data/../Data/x.vorn" and a link
// to the folder are seen for what they are.
std::string ArchiveInsideFolder(const std::string& folder, const std::string& archive) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return {};
    const fs::path out = fs::weakly_canonical(fs::absolute(archive, ec), ec);
    if (ec) return {};
    auto d = dir.begin();
    auto a = out.begin();
    for (; d != dir.end() && !d->empty(); ++d, ++a)
        if (a == out.end() || *a != *d) return {};
    return (dir.parent_path() / out.filename()).string();
}

bool ParseInt(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    PackOptions o;
    std::string descriptor;
    // Start-up builds the key string from the type it probes, so an archive is
    // only readable by the player with the key of its type.
    long extIndex = -1, seed = 0x5A, type = ARCHIVE_TYPE_PLAIN;
    bool keyGiven = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") return Usage(true);
        if (a == "--key" && (v = next())) {
            o.keyString = v;
            keyGiven = true;
        } else if (a == "--type" && (v = next())) {
            if (!ParseInt(v, 10, 12, &type)) return Usage();
        } else if (a == "--no-key") {
            o.noKey = true;
        } else if (a == "--raw-block") {
            o.compressBlock = false;
        } else if (a == "--store") {
            o.compression = PackCompression::Raw;
        } else if (a == "--lz") {
            o.compression = PackCompression::Lz;
        } else if (a == "--huffman") {
            o.compression = PackCompression::Huffman;
        } else if (a == "--lz-huffman") {
            o.compression = PackCompression::LzHuffman;
        } else if (a == "--span" && (v = next())) {
            long k = 0;
            if (!ParseInt(v, 0, 255, &k)) return Usage();
            o.huffmanSpanK = uint8_t(k);
        } else if (a == "--descriptor" && (v = next())) {
            descriptor = v;
        } else if (a == "--ext-index" && (v = next())) {
            if (!ParseInt(v, 0, 7, &extIndex)) return Usage();
        } else if (a == "--seed" && (v = next())) {
            if (!ParseInt(v, 0, 255, &seed)) return Usage();
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            positional.push_back(a);
        }
    }
    std::string error;
    if (!descriptor.empty()) {
        if (extIndex < 0 || !keyGiven || !positional.empty()) return Usage();
        std::vector<uint8_t> bytes;
        if (!Pack_BuildDescriptor(int(extIndex), o.keyString, uint8_t(seed), bytes, &error) ||
            !Pack_WriteFile(descriptor, bytes, &error)) {
            std::fprintf(stderr, "vorn-pack: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (positional.size() != 2) return Usage();
    o.typeFlags = Archive_TypeFlagsForProbe(int(type));
    if (!keyGiven) o.keyString = Archive_KeyStringForType(int(type)).substr(0, ARCHIVE_MAX_KEY_STRING);
    if (o.keyString.size() > ARCHIVE_MAX_KEY_STRING) {
        std::fprintf(stderr, "vorn-pack: key string longer than %zu bytes\n", ARCHIVE_MAX_KEY_STRING);
        return 1;
    }
    if (const std::string data = RootsDataFolder(positional[0]); !data.empty()) {
        const std::filesystem::path archive(positional[1]);
        const std::string shipped = archive.has_parent_path() ? archive.parent_path().string() + "/" : "";
        std::string folder = positional[0];
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::fprintf(stderr,
                     "vorn-pack: %s is a game's root: it holds the data folder %s, which an archive made of the\n"
                     "root would hold one level too deep for any player. Pack the data folder into Data.vorn\n"
                     "in the folder you ship:\n"
                     "  vorn-pack %s %s\n",
                     folder.c_str(), data.c_str(), ShellWord(folder + "/" + data).c_str(),
                     ShellWord(shipped + "Data.vorn").c_str());
        return 1;
    }
    if (const std::string outside = ArchiveInsideFolder(positional[0], positional[1]); !outside.empty()) {
        std::fprintf(stderr,
                     "vorn-pack: the archive %s would lie inside the folder it packs, and each pack would\n"
                     "take the archive before it in as a member. Write it outside the folder:\n"
                     "  vorn-pack %s %s\n",
                     positional[1].c_str(), ShellWord(positional[0]).c_str(), ShellWord(outside).c_str());
        return 1;
    }
    if (!Pack_ArchiveFolder(positional[0], positional[1], o, &error)) {
        std::fprintf(stderr, "vorn-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
