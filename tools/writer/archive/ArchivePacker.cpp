/*
 * Builds archive images. Pack_BuildArchive first turns the member paths into a tree of nodes keyed
 * by upper-case names. It then walks that tree breadth first, filling a name table, a file table
 * and a directory table, and codes and enciphers each member's bytes into a data area along the
 * way. The image is a header, then the data area, then the three tables as one block, which can be
 * LZ and Huffman coded and is enciphered unless noKey is set. Pack_ReadFolder gathers members from
 * disk and Pack_WriteFile saves bytes; Pack_ArchiveFolder chains the two around Pack_BuildArchive.
 * Pack_BuildDescriptor writes a separate file that hides a key string.
 */
#include "writer/archive/ArchivePacker.h"

#include "data/archive/ArchiveCodec.h"
#include "data/archive/ArchiveSettings.h"
#include "platform/MsRand.h"
#include "writer/archive/ArchiveEncoders.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Returns false so callers can write return Fail(...) directly.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// A folder or member in the path tree. dirOffset is a folder's offset in the directory table: it
// is assigned when the folder is queued and checked when its entry is written.
struct Node {
    std::string name;
    bool isDir = true;
    const PackMember* member = nullptr;
    std::map<std::string, std::unique_ptr<Node>> children;  // by upper-case name
    uint64_t dirOffset = 0;
};

void PutName(std::vector<uint8_t>& table, uint32_t charCode, const std::string& name) {
    ArchiveNameForm form = Archive_MakeNameForm(charCode, name);
    Archive_PutLe16(table, form.units);
    Archive_PutLe16(table, form.parity);
    table.insert(table.end(), form.upper.begin(), form.upper.end());
    std::string orig = name;
    // The original spelling is zero-padded or cut to the length of the upper form, so both
    // spellings take the same number of bytes.
    orig.resize(form.upper.size(), '\0');
    table.insert(table.end(), orig.begin(), orig.end());
}

// The member's stored bytes (before enciphering) and its LZ and Huffman sizes.
bool EncodeMember(const std::vector<uint8_t>& data, const PackOptions& o, std::vector<uint8_t>& stored,
                  uint64_t& lzSize, uint64_t& huffmanSize, std::string* error) {
    // ARCHIVE_NONE stays in place for any stage whose output is not kept.
    lzSize = huffmanSize = ARCHIVE_NONE;
    // An empty member has no stored bytes: readers open it as an empty file
    // and never decipher or decode anything for it.
    // An Ogg stream (a movie or a sound) is compressed already: coding saves
    // at most its page headers, and the player plays a movie straight from a
    // member stored as it is but decodes a coded one whole into memory.
    const bool ogg = data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0;
    // Empty members are always stored raw. Ogg streams are stored raw only under Auto, so a forced
    // mode still codes them.
    const PackCompression c =
        data.empty() || (ogg && o.compression == PackCompression::Auto) ? PackCompression::Raw : o.compression;
    std::vector<uint8_t> area = data;
    if (c == PackCompression::Lz || c == PackCompression::LzHuffman ||
        (c == PackCompression::Auto && !data.empty())) {
        // The LZ header records sizes in 32 bits. Auto skips LZ for larger members, while a forced
        // mode fails.
        if (data.size() > 0xFFFFFFFFull) {
            if (c != PackCompression::Auto) return Fail(error, "member too large for LZ coding");
        } else {
            std::vector<uint8_t> lz = Archive_LzEncode(data.data(), data.size());
            // Forced modes keep their output even when it grows; Auto keeps it only when it
            // shrinks.
            if (c != PackCompression::Auto || lz.size() < data.size()) {
                area = std::move(lz);
                lzSize = area.size();
            }
        }
    }
    if (c == PackCompression::Huffman || c == PackCompression::LzHuffman ||
        (c == PackCompression::Auto && !area.empty())) {
        const uint64_t k = o.huffmanSpanK;
        // With a span K, large areas have only their two ends coded. For K=4 and 10000 bytes (more
        // than 8192): the first and last 4096 bytes are Huffman-coded together, and the middle
        // 1808 bytes follow raw.
        const bool partial = k != ARCHIVE_SPAN_WHOLE && area.size() > 2048 * k;
        std::vector<uint8_t> coded;
        if (partial) {
            const size_t half = size_t(1024 * k);
            std::vector<uint8_t> ends(area.begin(), area.begin() + half);
            ends.insert(ends.end(), area.end() - half, area.end());
            coded = Archive_HuffmanEncode(ends.data(), ends.size());
            const size_t huff = coded.size();
            coded.insert(coded.end(), area.begin() + half, area.end() - half);
            if (c != PackCompression::Auto || coded.size() < area.size()) {
                // huffmanSize counts only the coded ends, not the raw middle appended after them.
                huffmanSize = huff;
                area = std::move(coded);
            }
        } else {
            coded = Archive_HuffmanEncode(area.data(), area.size());
            if (c != PackCompression::Auto || coded.size() < area.size()) {
                huffmanSize = coded.size();
                area = std::move(coded);
            }
        }
    }
    stored = std::move(area);
    return true;
}

}  // namespace

bool Pack_BuildArchive(const std::vector<PackMember>& members, const PackOptions& o, std::vector<uint8_t>& image,
                       std::string* error) {
    const uint32_t cc = o.charCode;
    Node root;
    for (const PackMember& m : members) {
        Node* dir = &root;
        size_t pos = 0;
        while (true) {
            size_t slash = m.path.find('/', pos);
            std::string part = m.path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            // A leading, trailing or doubled slash yields an empty component.
            if (part.empty()) return Fail(error, "empty path component in " + m.path);
            std::string upper = Archive_UpperName(cc, part);
            auto it = dir->children.find(upper);
            if (slash == std::string::npos) {
                // Keys are upper-case names, so two paths that differ only in case count as
                // duplicates.
                if (it != dir->children.end()) return Fail(error, "two members named " + m.path);
                auto leaf = std::make_unique<Node>();
                leaf->name = part;
                leaf->isDir = false;
                leaf->member = &m;
                dir->children.emplace(upper, std::move(leaf));
                break;
            }
            // Folders are created the first time a path passes through them. A member name that
            // matches an existing folder fails at the duplicate check above.
            if (it == dir->children.end()) {
                auto sub = std::make_unique<Node>();
                sub->name = part;
                it = dir->children.emplace(upper, std::move(sub)).first;
            } else if (!it->second->isDir) {
                return Fail(error, "a member and a folder share the name " + part);
            }
            dir = it->second.get();
            pos = slash + 1;
        }
    }

    // Tables: the name table, the file table (entry 0 names the root) and the
    // directory table, directories in breadth-first order.
    std::vector<uint8_t> names, files, dirs, data;
    // The empty name and the root entry at file offset 0 let the root's queued entryOffset of 0
    // point at them.
    PutName(names, cc, "");
    ArchiveFileEntry rootEntry;
    rootEntry.attributes = ARCHIVE_ATTR_DIRECTORY;
    Archive_WriteFileEntry(rootEntry, files);

    struct Queued {
        Node* node;
        uint64_t entryOffset;  // the file entry naming it
        uint64_t parent;
        std::string keySuffix;  // upper names of the enclosing directories, innermost first
    };
    std::deque<Queued> queue{{&root, 0, ARCHIVE_NONE, ""}};
    uint64_t nextDir = 0;
    root.dirOffset = nextDir;
    nextDir += ARCHIVE_DIR_ENTRY_SIZE;
    const std::string keyString = Archive_EffectiveKeyString(o.keyString);
    while (!queue.empty()) {
        Queued q = queue.front();
        queue.pop_front();
        ArchiveDirEntry d;
        d.fileEntryOffset = q.entryOffset;
        d.parentDirOffset = q.parent;
        d.count = q.node->children.size();
        // A directory's children are all written in this loop, in order of their upper names, so
        // they form one consecutive run of d.count entries starting here.
        d.firstFileEntryOffset = files.size();
        // Offsets are handed out in enqueue order and entries are written in dequeue order;
        // breadth-first order makes these two match.
        if (dirs.size() != q.node->dirOffset) return Fail(error, "directory table out of order");
        Archive_WriteDirEntry(d, dirs);
        for (auto& [upper, child] : q.node->children) {
            ArchiveFileEntry e;
            e.nameOffset = names.size();
            PutName(names, cc, child->name);
            const uint64_t entryOffset = files.size();
            if (child->isDir) {
                e.attributes = ARCHIVE_ATTR_DIRECTORY;
                child->dirOffset = nextDir;
                nextDir += ARCHIVE_DIR_ENTRY_SIZE;
                e.dataOffset = child->dirOffset;
                // Prepends this folder's upper name, so the innermost folder comes first in the
                // suffix.
                queue.push_back({child.get(), entryOffset, q.node->dirOffset, upper + q.keySuffix});
            } else {
                const PackMember& m = *child->member;
                e.attributes = 0x20;  // archive bit, as a packed file carries
                e.creationTime = m.creationTime;
                e.accessTime = m.writeTime;
                e.writeTime = m.writeTime;
                e.size = m.data.size();
                std::vector<uint8_t> stored;
                if (!EncodeMember(m.data, o, stored, e.lzSize, e.huffmanSize, error)) return false;
                // Each member's key string is the base key string, its own upper name and the
                // suffix, cut to ARCHIVE_MAX_FILE_KEY_STRING. For Data/Sub/a.dat that is base +
                // a.dat + Sub + Data, all in upper form. Enciphering comes after coding, so lzSize
                // and huffmanSize describe the bytes before enciphering.
                if (!o.noKey)
                    Archive_XorDecipher(stored.data(), stored.size(), e.size,
                                        Archive_MakeKey((keyString + upper + q.keySuffix).substr(
                                            0, ARCHIVE_MAX_FILE_KEY_STRING)));
                // Data offsets count from the start of the data area, which begins right after the
                // header.
                e.dataOffset = data.size();
                data.insert(data.end(), stored.begin(), stored.end());
            }
            Archive_WriteFileEntry(e, files);
        }
    }

    std::vector<uint8_t> block = names;
    ArchiveHeader h;
    h.fileTableOffset = block.size();
    block.insert(block.end(), files.begin(), files.end());
    h.dirTableOffset = block.size();
    block.insert(block.end(), dirs.begin(), dirs.end());
    // The header stores blockSize in 32 bits, and the LZ encoder records sizes in 32 bits too.
    if (block.size() > 0xFFFFFFFFull) return Fail(error, "header block too large");
    h.blockSize = uint32_t(block.size());
    h.dataStart = ARCHIVE_HEADER_SIZE;
    h.blockOffset = ARCHIVE_HEADER_SIZE + data.size();
    h.charCode = cc;
    // The low 16 bits are left for the flags set below.
    h.flags = o.typeFlags & 0xFFFF0000u;
    if (o.noKey) h.flags |= ARCHIVE_FLAG_NO_KEY;
    if (!o.compressBlock) h.flags |= ARCHIVE_FLAG_BLOCK_RAW;
    h.huffmanSpanK = o.huffmanSpanK;

    std::vector<uint8_t> storedBlock = block;
    if (o.compressBlock) {
        // The block is always coded LZ then Huffman, with no check that it shrinks.
        std::vector<uint8_t> lz = Archive_LzEncode(block.data(), block.size());
        storedBlock = Archive_HuffmanEncode(lz.data(), lz.size());
    }
    // The block's key comes from the base key string alone, with 0 in the place where members pass
    // their size.
    if (!o.noKey) Archive_XorDecipher(storedBlock.data(), storedBlock.size(), 0, Archive_MakeKey(keyString));

    image.clear();
    Archive_WriteHeader(h, image);
    image.insert(image.end(), data.begin(), data.end());
    image.insert(image.end(), storedBlock.begin(), storedBlock.end());
    return true;
}

bool Pack_ReadFolder(const std::string& folder, std::vector<PackMember>& members, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(error, "not a folder: " + folder);
    members.clear();
    // The loop stops at the first listing error, which is reported after the loop.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        PackMember m;
        // generic_string gives '/' separators, matching what Pack_BuildArchive splits on.
        m.path = fs::relative(it->path(), folder, ec).generic_string();
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) return Fail(error, "cannot read " + it->path().string());
        m.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        auto mtime = fs::last_write_time(it->path(), ec);
        // Only the modification time is read, so the creation time is set to the same value.
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(mtime).time_since_epoch());
        m.writeTime = m.creationTime = Archive_UnixToFileTime(secs.count());
        members.push_back(std::move(m));
    }
    if (ec) return Fail(error, "cannot list " + folder + ": " + ec.message());
    // Sorted byte-wise by path, with no case folding.
    std::sort(members.begin(), members.end(),
              [](const PackMember& a, const PackMember& b) { return a.path < b.path; });
    return true;
}

bool Pack_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Any existing file at path is truncated.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot create " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return Fail(error, "cannot write " + path);
    return true;
}

bool Pack_ArchiveFolder(const std::string& folder, const std::string& outPath, const PackOptions& options,
                        std::string* error) {
    std::vector<PackMember> members;
    std::vector<uint8_t> image;
    // Short-circuits, so the first failing step's message is the one left in error.
    return Pack_ReadFolder(folder, members, error) && Pack_BuildArchive(members, options, image, error) &&
           Pack_WriteFile(outPath, image, error);
}

bool Pack_BuildDescriptor(int extensionIndex, const std::string& keyString, uint8_t seed,
                          std::vector<uint8_t>& out, std::string* error) {
    const ArchiveDescriptorParams& p = Archive_KeySettings().descriptor;
    if (extensionIndex < 0 || extensionIndex > 7) return Fail(error, "extension index outside 0..7");
    if (keyString.empty() || keyString.size() > 127) return Fail(error, "key string must be 1..127 bytes");
    // The key characters are spread evenly over keySpan: a span of 256 and a 10-byte key give a
    // stride of 25, placing characters at keyStart, +25, and so on up to +225.
    const uint32_t stride = p.keySpan / uint32_t(keyString.size());
    if (stride == 0) return Fail(error, "key string longer than the descriptor's key span");
    out.assign(p.fileSize, 0);
    // Filler so the hidden characters do not stand out.
    MsRand filler(seed * 7919u + 17u);
    for (uint32_t i = p.rangeStart; i < p.rangeEnd; ++i) out[i] = uint8_t(filler.Next());
    out[p.extIndexOffset] = uint8_t(extensionIndex);
    out[p.seedOffset] = seed;
    out[p.lengthOffset] = uint8_t(keyString.size());
    for (size_t i = 0; i < keyString.size(); ++i) out[p.keyStart + i * stride] = uint8_t(keyString[i]);
    out[p.guardOffset] = p.guardValue;
    MsRand r(seed);
    // The mask runs after every field is written, so any field inside the range is masked along
    // with the filler.
    for (uint32_t i = p.rangeStart; i < p.rangeEnd; ++i) out[i] ^= uint8_t(r.Next() >> p.shift);
    return true;
}
