/*
 * Opens a data archive from a whole file image in memory or from a file on disk, then answers path
 * lookups, wildcard folder searches and member reads against it. Opening reads the fixed-size
 * header, loads the header block (stored raw, or Huffman over LZ), deciphers it with the archive
 * key unless the no-key flag is set, and then Validate walks every directory from the root. That
 * walk checks every offset the later lookups and DecodeMember use. ChangeDir moves the shared
 * currentDir_, while FindEntry and FindFirst put it back before returning. DecipherImage may run
 * only after a successful Load, because it walks the tables without checking them again.
 */
#include "data/archive/Archive.h"

#include "data/GameFiles.h"

#include "data/archive/ArchiveCodec.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_set>

namespace {

// Caps directory nesting in Validate, and bounds the parent walk in MakeFileKeyString and the tree
// walk in DecipherImage.
constexpr int MAX_DIR_DEPTH = 256;

// Stores the text only when the caller asked for it and always returns false, so callers can write
// `return Fail(...)`.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// a + b <= limit without wrapping.
bool FitsIn(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

}  // namespace

// ---- ArchiveFileHandle ----------------------------------------------------

ArchiveFileHandle::ArchiveFileHandle(const std::string& path) {
    // When the open fails, file_ stays null: IsOpen is false, size_ stays 0, and every read fails.
    file_ = GameFiles_OpenPath(path, nullptr);
    if (!file_) return;
    // The size comes from seeking to the end and asking ftell; if either step fails, size_ stays 0
    // and every nonzero ReadAt is refused by the bounds check.
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        long end = std::ftell(file_);
        if (end >= 0) size_ = uint64_t(end);
    }
    // Rewinds so the real stream position matches pos_, which starts at 0.
    std::fseek(file_, 0, SEEK_SET);
}

// Closes only a stream this handle still owns; a moved-from handle holds null.
ArchiveFileHandle::~ArchiveFileHandle() {
    if (file_) std::fclose(file_);
}

// Nulls the source so exactly one handle closes the stream.
ArchiveFileHandle::ArchiveFileHandle(ArchiveFileHandle&& other) noexcept
    : file_(other.file_), size_(other.size_), pos_(other.pos_) {
    other.file_ = nullptr;
}

// Closes the stream this handle held before taking the other's; self-assignment is a no-op.
ArchiveFileHandle& ArchiveFileHandle::operator=(ArchiveFileHandle&& other) noexcept {
    if (this != &other) {
        if (file_) std::fclose(file_);
        file_ = other.file_;
        size_ = other.size_;
        pos_ = other.pos_;
        other.file_ = nullptr;
    }
    return *this;
}

// Bounds-checks against the size found at opening, so a read past the end fails before any I/O; a
// zero-length read in range succeeds without touching the stream.
bool ArchiveFileHandle::ReadAt(uint64_t offset, uint8_t* dst, size_t len) {
    if (!file_ || !FitsIn(offset, len, size_)) return false;
    if (len == 0) return true;
    if (pos_ != offset) {  // seek only when the handle is not there already
        // fseek takes a long, so offsets above LONG_MAX are refused instead of being truncated.
        if (offset > uint64_t(LONG_MAX) || std::fseek(file_, long(offset), SEEK_SET) != 0) return false;
        pos_ = offset;
    }
    // pos_ advances by what was actually read, so the next ReadAt knows whether it must seek; a
    // short read returns false.
    size_t got = std::fread(dst, 1, len, file_);
    pos_ += got;
    return got == len;
}

// ---- opening --------------------------------------------------------------

std::unique_ptr<Archive> Archive::OpenImage(std::vector<uint8_t> image, std::string_view keyString,
                                            bool decipherImage, std::string* error) {
    // The constructor is private, so the object is made with new here instead of make_unique.
    std::unique_ptr<Archive> a(new Archive());
    a->isMemory_ = true;
    // fileSize_ must be set before Load, because Load and Validate bound every offset against it.
    a->fileSize_ = image.size();
    a->image_ = std::move(image);
    // The key is built before Load, which needs it to decipher the header block.
    a->keyString_ = Archive_EffectiveKeyString(keyString);
    a->key_ = Archive_MakeKey(a->keyString_);
    // Refuses an image too short for the header before the header bytes are copied out of it.
    if (a->image_.size() < ARCHIVE_HEADER_SIZE) {
        Fail(error, "archive shorter than its 64-byte header");
        return nullptr;
    }
    std::vector<uint8_t> head(a->image_.begin(), a->image_.begin() + ARCHIVE_HEADER_SIZE);
    // No handle is passed: ReadStored reads memory archives straight from image_.
    if (!a->Load(std::move(head), nullptr, error)) return nullptr;
    // Runs only after validation, so DecipherImage walks checked tables. Without it, DecodeMember
    // deciphers each member when it reads it.
    if (decipherImage && !a->NoKey()) a->DecipherImage();
    return a;
}

std::unique_ptr<Archive> Archive::OpenDisk(const std::string& path, std::string_view keyString,
                                           std::string* error) {
    std::unique_ptr<Archive> a(new Archive());
    a->path_ = path;
    a->keyString_ = Archive_EffectiveKeyString(keyString);
    a->key_ = Archive_MakeKey(a->keyString_);
    // This handle lives only while the archive opens: later member reads go through a handle the
    // caller passes to ReadStored or DecodeMember.
    ArchiveFileHandle file(path);
    if (!file.IsOpen()) {
        Fail(error, "archive file cannot be opened");
        return nullptr;
    }
    a->fileSize_ = file.Size();
    std::vector<uint8_t> head(ARCHIVE_HEADER_SIZE);
    // Fails when the file is shorter than the header, because ReadAt checks against the file size.
    if (!file.ReadAt(0, head.data(), head.size())) {
        Fail(error, "archive shorter than its 64-byte header");
        return nullptr;
    }
    if (!a->Load(std::move(head), &file, error)) return nullptr;
    return a;
}

bool Archive::Load(const std::vector<uint8_t>& head, ArchiveFileHandle* handle, std::string* error) {
    header_ = Archive_ParseHeader(head.data());
    if (header_.magic != ARCHIVE_MAGIC) return Fail(error, "not a data archive (wrong magic)");
    if (header_.version != ARCHIVE_VERSION) return Fail(error, "unsupported data archive version");
    // This check also keeps `fileSize_ - blockOffset` below from wrapping.
    if (header_.blockOffset > fileSize_) return Fail(error, "header block offset past the end of the file");

    // Buffer sizes below come from header fields, so a failed allocation becomes an error instead
    // of an exception.
    try {
        if (header_.flags & ARCHIVE_FLAG_BLOCK_RAW) {
            // Compared as a difference so that blockOffset + blockSize cannot overflow.
            if (header_.blockSize > fileSize_ - header_.blockOffset)
                return Fail(error, "header block runs past the end of the file");
            block_.resize(header_.blockSize);
            if (!ReadStored(header_.blockOffset, block_.data(), block_.size(), handle))
                return Fail(error, "header block cannot be read");
            // The block is deciphered with the archive key, passing 0 as the third argument,
            // unless the archive has the no-key flag.
            if (!NoKey()) Archive_XorDecipher(block_.data(), block_.size(), 0, key_);
        } else {
            // Huffman over LZ over the block, running to the end of the file.
            std::vector<uint8_t> stored(size_t(fileSize_ - header_.blockOffset));
            // A compressed block takes all bytes from blockOffset to the end of the file.
            if (!ReadStored(header_.blockOffset, stored.data(), stored.size(), handle))
                return Fail(error, "header block cannot be read");
            if (!NoKey()) Archive_XorDecipher(stored.data(), stored.size(), 0, key_);
            std::string why;
            // This first pass has no output buffer; its result is the length of the LZ stream,
            // which sizes the buffer for the second pass.
            int64_t lzLen = Archive_HuffmanDecode(stored.data(), stored.size(), nullptr, 0, &why);
            // Every Huffman code is at least one bit; an LZ stream is at most twice its block plus header.
            const uint64_t lzLimit = 2 * uint64_t(header_.blockSize) + ARCHIVE_LZ_HEADER_SIZE;
            if (lzLen < 0) return Fail(error, "header block: " + why);
            // For example, with 100 stored bytes and a blockSize of 1000, lzLen may be at most
            // 800: the bit bound is tighter than 2000 + ARCHIVE_LZ_HEADER_SIZE.
            if (uint64_t(lzLen) > stored.size() * 8 || uint64_t(lzLen) > lzLimit)
                return Fail(error, "header block: Huffman size does not fit the stored bytes");
            // Allocated only after the claimed length has been bounded, so a damaged length cannot
            // ask for an arbitrary amount of memory.
            std::vector<uint8_t> lz(static_cast<size_t>(lzLen));
            // The filling pass must produce exactly the measured length, or the block is refused.
            if (Archive_HuffmanDecode(stored.data(), stored.size(), lz.data(), lz.size(), &why) != lzLen)
                return Fail(error, "header block: " + why);
            int64_t blockLen = Archive_LzDecode(lz.data(), lz.size(), nullptr, 0, &why);
            if (blockLen < 0) return Fail(error, "header block: " + why);
            // The LZ output must be exactly the size the header gives, so later table offsets are
            // checked against the block as written.
            if (uint64_t(blockLen) != header_.blockSize)
                return Fail(error, "header block decodes to a size other than the header gives");
            block_.resize(header_.blockSize);
            if (Archive_LzDecode(lz.data(), lz.size(), block_.data(), block_.size(), &why) != blockLen)
                return Fail(error, "header block: " + why);
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "not enough memory for the header block");
    }
    // Offset 0 relative to the directory table is the root; every lookup starts there after
    // opening.
    currentDir_ = 0;
    // Load succeeds only if every table checks out.
    return Validate(error);
}

// Offsets here are absolute within the block (callers add dirTableOffset); an entry out of range
// yields a value-initialised entry instead of reading past the block.
ArchiveDirEntry Archive::DirAt(uint64_t off) const {
    if (!FitsIn(off, ARCHIVE_DIR_ENTRY_SIZE, block_.size())) return {};
    return Archive_ParseDirEntry(block_.data() + off);
}

// The same as DirAt, for file entries; callers add fileTableOffset.
ArchiveFileEntry Archive::FileAt(uint64_t off) const {
    if (!FitsIn(off, ARCHIVE_FILE_ENTRY_SIZE, block_.size())) return {};
    return Archive_ParseFileEntry(block_.data() + off);
}

// Without Huffman, a member stores n bytes: lzSize when it is LZ-coded, otherwise size. With
// Huffman over the whole span, or when n ≤ 2048·k, only the Huffman stream is stored. Otherwise
// only 2048·k bytes are coded, and the rest is stored plain after the stream. For example, with
// k=1 and n=5000 the member stores huffmanSize + 2952 bytes.
uint64_t Archive::StoredLength(const ArchiveFileEntry& e) const {
    const uint64_t n = e.IsLz() ? e.lzSize : e.size;
    if (!e.IsHuffman()) return n;
    const uint64_t k = header_.huffmanSpanK;
    if (k == ARCHIVE_SPAN_WHOLE || n <= 2048 * k) return e.huffmanSize;
    const uint64_t middle = n - 2048 * k;
    // A sum that would overflow returns ARCHIVE_NONE, which Validate and DecodeMember refuse.
    if (e.huffmanSize > ARCHIVE_NONE - middle) return ARCHIVE_NONE;
    return e.huffmanSize + middle;
}

// Checks every table the lookups will touch, so a damaged archive does not open.
bool Archive::Validate(std::string* error) {
    const uint64_t blockLen = block_.size();
    // Both table bases must lie inside the block before any entry is read relative to them.
    if (header_.fileTableOffset > blockLen || header_.dirTableOffset > blockLen)
        return Fail(error, "table offsets past the end of the header block");
    const uint64_t dirBase = header_.dirTableOffset;
    const uint64_t fileBase = header_.fileTableOffset;
    if (!FitsIn(dirBase, ARCHIVE_DIR_ENTRY_SIZE, blockLen)) return Fail(error, "root directory entry missing");

    // A name record is a 16-bit unit count and a 16-bit value (matched as parity), then 4·units
    // upper-case bytes and 4·units original-case bytes. The check covers that 4 + 8·units span and
    // refuses an empty name.
    auto nameOk = [&](uint64_t nameOff) {
        // Names may sit anywhere in the block; the table starts at 0.
        if (!FitsIn(nameOff, 4, blockLen)) return false;
        uint64_t units = Archive_Le16(block_.data() + nameOff);
        return units > 0 && FitsIn(nameOff + 4, 8 * units, blockLen);
    };

    struct Pending {
        uint64_t dirOff;
        int depth;
    };
    // Walks the tree with an explicit stack, not recursion; seen holds every directory offset
    // reached, so a directory reached twice is refused.
    std::vector<Pending> stack{{0, 0}};
    std::unordered_set<uint64_t> seen{0};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        // Two checks, so the sum dirBase + dirOff is known not to wrap before it is used.
        if (!FitsIn(dirBase, p.dirOff, blockLen) || !FitsIn(dirBase + p.dirOff, ARCHIVE_DIR_ENTRY_SIZE, blockLen))
            return Fail(error, "directory entry past the end of the header block");
        ArchiveDirEntry d = DirAt(dirBase + p.dirOff);
        // Only the root may lack a parent; ".." and MakeFileKeyString stop at ARCHIVE_NONE.
        if (p.dirOff == 0 && d.parentDirOffset != ARCHIVE_NONE) return Fail(error, "root directory has a parent");
        if (!FitsIn(fileBase, d.fileEntryOffset, blockLen) ||
            !FitsIn(fileBase + d.fileEntryOffset, ARCHIVE_FILE_ENTRY_SIZE, blockLen))
            return Fail(error, "directory names a file entry past the end of the header block");
        // The root's own name is never read (EntryName gives it as empty, and key strings skip
        // it), so only other directories need a sound name.
        if (p.dirOff != 0 && !nameOk(FileAt(fileBase + d.fileEntryOffset).nameOffset))
            return Fail(error, "directory name past the end of the header block");
        if (!FitsIn(fileBase, d.firstFileEntryOffset, blockLen))
            return Fail(error, "directory entries past the end of the header block");
        const uint64_t first = fileBase + d.firstFileEntryOffset;
        // Division bounds count without overflowing count × entry size; every entry of the
        // directory must fit in the block.
        if (d.count > (blockLen - first) / ARCHIVE_FILE_ENTRY_SIZE)
            return Fail(error, "directory entry count runs past the end of the header block");
        for (uint64_t i = 0; i < d.count; ++i) {
            const uint64_t entryOff = d.firstFileEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE;
            ArchiveFileEntry e = FileAt(fileBase + entryOff);
            if (!nameOk(e.nameOffset)) return Fail(error, "member name past the end of the header block");
            if (e.IsDirectory()) {
                // The root has depth 0, so the deepest directory allowed has depth MAX_DIR_DEPTH -
                // 1.
                if (p.depth + 1 >= MAX_DIR_DEPTH) return Fail(error, "directories nested too deep");
                if (!FitsIn(dirBase, e.dataOffset, blockLen) ||
                    !FitsIn(dirBase + e.dataOffset, ARCHIVE_DIR_ENTRY_SIZE, blockLen))
                    return Fail(error, "directory entry past the end of the header block");
                // A child must name its parent, which keeps ".." and the parent walk in
                // MakeFileKeyString consistent with the tree.
                if (DirAt(dirBase + e.dataOffset).parentDirOffset != p.dirOff)
                    return Fail(error, "directory does not point back to its parent");
                // This refuses a loop, and also two entries that name the same directory.
                if (!seen.insert(e.dataOffset).second) return Fail(error, "directory links form a cycle");
                stack.push_back({e.dataOffset, p.depth + 1});
                continue;
            }
            const uint64_t stored = StoredLength(e);
            // An LZ member must hold at least an LZ header; DecodeMember relies on this.
            if (e.IsLz() && e.lzSize < ARCHIVE_LZ_HEADER_SIZE)
                return Fail(error, "member LZ size shorter than an LZ header");
            // The stored range, starting at dataStart + dataOffset, must lie in the file; each sum
            // is checked before use.
            if (stored == ARCHIVE_NONE || !FitsIn(header_.dataStart, e.dataOffset, fileSize_) ||
                !FitsIn(header_.dataStart + e.dataOffset, stored, fileSize_))
                return Fail(error, "member data runs past the end of the file");
        }
    }
    return true;
}

// ---- names and lookups ----------------------------------------------------

bool Archive::NameMatches(uint64_t nameOff, const ArchiveNameForm& form) const {
    // Matches first on unit count and parity, then compares the form's upper-case bytes with the
    // stored upper-case copy.
    if (!FitsIn(nameOff, 4, block_.size())) return false;
    const uint8_t* p = block_.data() + nameOff;
    if (Archive_Le16(p) != form.units || Archive_Le16(p + 2) != form.parity) return false;
    if (!FitsIn(nameOff + 4, form.upper.size(), block_.size())) return false;
    return std::equal(form.upper.begin(), form.upper.end(), reinterpret_cast<const char*>(p + 4));
}

// Returns empty when the record runs past the block. The length is trimmed by Archive_NameLength
// within the 4·units upper-case bytes.
std::string Archive::UpperNameAt(uint64_t nameOff) const {
    if (!FitsIn(nameOff, 4, block_.size())) return {};
    uint64_t units = Archive_Le16(block_.data() + nameOff);
    if (!FitsIn(nameOff + 4, 8 * units, block_.size())) return {};
    const uint8_t* upper = block_.data() + nameOff + 4;
    return std::string(reinterpret_cast<const char*>(upper), Archive_NameLength(CharCode(), upper, 4 * units));
}

std::string Archive::EntryName(const ArchiveFileEntry& e) const {
    if (!FitsIn(e.nameOffset, 4, block_.size())) return {};
    uint64_t units = Archive_Le16(block_.data() + e.nameOffset);
    if (!FitsIn(e.nameOffset + 4, 8 * units, block_.size())) return {};
    // The original-case copy follows the 4·units upper-case bytes.
    const uint8_t* orig = block_.data() + e.nameOffset + 4 + 4 * units;
    return std::string(reinterpret_cast<const char*>(orig), Archive_NameLength(CharCode(), orig, 4 * units));
}

// Scans the directory linearly and returns the first entry of the wanted kind whose name matches,
// so a directory and a member may share a name without clashing.
bool Archive::FindInDir(uint64_t dirOffset, const ArchiveNameForm& form, bool wantDirectory,
                        ArchiveFileEntry* entry) const {
    ArchiveDirEntry d = DirAt(header_.dirTableOffset + dirOffset);
    const uint64_t first = header_.fileTableOffset + d.firstFileEntryOffset;
    for (uint64_t i = 0; i < d.count; ++i) {
        ArchiveFileEntry e = FileAt(first + i * ARCHIVE_FILE_ENTRY_SIZE);
        if (e.IsDirectory() != wantDirectory) continue;
        if (NameMatches(e.nameOffset, form)) {
            if (entry) *entry = e;
            return true;
        }
    }
    return false;
}

bool Archive::ChangeDir(std::string_view path, bool restore, ArchiveNameForm* failed) {
    const uint64_t start = currentDir_;
    // The special forms are matched only as the whole path, not as components.
    if (path == ".") return true;
    if (path == "/" || path == "\\") {
        currentDir_ = 0;
        return true;
    }
    if (path == "..") {
        ArchiveDirEntry d = DirAt(header_.dirTableOffset + currentDir_);
        // At the root ".." fails, and the current directory is left unchanged.
        if (d.parentDirOffset == ARCHIVE_NONE) return false;
        currentDir_ = d.parentDirOffset;
        return true;
    }
    // The separator's width in the archive's character code: each step skips the component and
    // then one separator.
    const size_t unit = Archive_CodeUnitSize(CharCode());
    size_t pos = 0;
    bool firstComponent = true;
    while (pos < path.size()) {
        size_t len = 0;
        ArchiveNameForm form = Archive_MakeNameForm(CharCode(), path.substr(pos), &len);
        // An empty first component means the path began with a separator, so the walk starts at
        // the root; empty components later on, as from a doubled separator, are skipped.
        if (len == 0 && firstComponent) {
            currentDir_ = 0;  // a leading separator starts at the root
        } else if (len > 0) {
            ArchiveFileEntry e;
            if (!FindInDir(currentDir_, form, true, &e)) {
                if (failed) *failed = form;
                // Without restore, a failed walk leaves currentDir_ at the last directory it
                // reached.
                if (restore) currentDir_ = start;
                return false;
            }
            currentDir_ = e.dataOffset;
        }
        firstComponent = false;
        pos += len + unit;  // past the separator
    }
    return true;
}

// The lookup may move currentDir_ while it works, but always puts it back before returning.
bool Archive::FindEntry(std::string_view path, ArchiveFileEntry* entry, uint64_t* dirOffset) {
    const uint64_t start = currentDir_;
    size_t len = 0;
    ArchiveNameForm whole = Archive_MakeNameForm(CharCode(), path, &len);
    bool found = false;
    // The whole path is one component, so the member is looked up in the current directory.
    if (len == path.size()) {
        found = FindInDir(currentDir_, whole, false, entry);
        if (found && dirOffset) *dirOffset = currentDir_;
    } else {
        // The last component is what follows the last separator.
        const size_t unit = Archive_CodeUnitSize(CharCode());
        // Steps component by component to find where the last one starts.
        size_t lastStart = 0, pos = 0;
        while (pos < path.size()) {
            size_t l = 0;
            Archive_MakeNameForm(CharCode(), path.substr(pos), &l);
            lastStart = pos;
            pos += l + unit;
        }
        std::string_view dirPart = path.substr(0, lastStart);
        std::string_view last = path.substr(lastStart);
        // A trailing separator leaves the last component empty, so nothing is found. restore is
        // not needed because currentDir_ is put back below.
        if (!last.empty() && ChangeDir(dirPart, false, nullptr)) {
            ArchiveNameForm form = Archive_MakeNameForm(CharCode(), last);
            found = FindInDir(currentDir_, form, false, entry);
            if (found && dirOffset) *dirOffset = currentDir_;
        }
    }
    currentDir_ = start;
    return found;
}

// Walks from the member's directory out to the root. For example, with key string "K" and member
// "A.TXT" in "SUB", which lies in "TOP" under the root, the result is "K" + "A.TXT" + "SUB" +
// "TOP", trimmed to ARCHIVE_MAX_FILE_KEY_STRING.
std::string Archive::MakeFileKeyString(uint64_t dirOffset, const ArchiveFileEntry& entry) const {
    std::string s = keyString_;
    s += UpperNameAt(entry.nameOffset);
    uint64_t dir = dirOffset;
    for (int depth = 0; depth < MAX_DIR_DEPTH; ++depth) {
        ArchiveDirEntry d = DirAt(header_.dirTableOffset + dir);
        if (d.parentDirOffset == ARCHIVE_NONE) break;  // the root's name never counts
        s += UpperNameAt(FileAt(header_.fileTableOffset + d.fileEntryOffset).nameOffset);
        dir = d.parentDirOffset;
    }
    if (s.size() > ARCHIVE_MAX_FILE_KEY_STRING) s.resize(ARCHIVE_MAX_FILE_KEY_STRING);
    return s;
}

ArchiveKey Archive::MakeFileKey(uint64_t dirOffset, const ArchiveFileEntry& entry) const {
    return Archive_MakeKey(MakeFileKeyString(dirOffset, entry));
}

// ---- folder search --------------------------------------------------------

// Not Path_WildcardMatch: inside an archive "*.*" keeps its plain meaning (a
// name with a dot), and both sides are already upper-cased in the archive's
// character code, so no folding is wanted on trail bytes.
bool Archive_WildcardMatch(std::string_view pattern, std::string_view name) {
    // Backtracking match: remembers the last '*' and where in the name it began, and on a mismatch
    // lets that star absorb one more character. For example, "*.TXT" against "A.B.TXT" first fails
    // at "B", and succeeds once the star has taken "A.B".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars have been skipped above, since they match an empty rest.
    return p == pattern.size();
}

bool Archive::FindFirst(std::string_view pattern, ArchiveSearch& search, ArchiveFindRecord& record) {
    size_t split = std::string_view::npos;
    // The last '/', '\' or ':' splits the folder part from the name pattern.
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '/' || pattern[i] == '\\' || pattern[i] == ':') split = i;
    std::string_view folder = split == std::string_view::npos ? std::string_view() : pattern.substr(0, split);
    std::string_view name = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
    const uint64_t start = currentDir_;
    uint64_t dir = currentDir_;
    if (!folder.empty()) {
        // With restore, a bad folder leaves the current directory alone; on success the found
        // directory is kept and currentDir_ is put back.
        if (!ChangeDir(folder, true, nullptr)) return false;
        dir = currentDir_;
        currentDir_ = start;
    }
    search.dirOffset = dir;
    search.position = 0;
    // The pattern is upper-cased so it compares with the names' upper-case copies.
    search.pattern = Archive_UpperName(CharCode(), name);
    return FindNext(search, record);
}

// search.position walks the directory's entries, then two extra slots. For example, with 3
// entries, positions 0 to 2 are entries, 3 is "." and 4 is "..".
bool Archive::FindNext(ArchiveSearch& search, ArchiveFindRecord& record) const {
    ArchiveDirEntry d = DirAt(header_.dirTableOffset + search.dirOffset);
    const uint64_t first = header_.fileTableOffset + d.firstFileEntryOffset;
    while (search.position < d.count) {
        ArchiveFileEntry e = FileAt(first + search.position * ARCHIVE_FILE_ENTRY_SIZE);
        ++search.position;
        if (!Archive_WildcardMatch(search.pattern, UpperNameAt(e.nameOffset))) continue;
        record.name = EntryName(e);
        record.isDirectory = e.IsDirectory();
        // Directories always report size 0.
        record.size = e.IsDirectory() ? 0 : e.size;
        record.creationTime = e.creationTime;
        record.writeTime = e.writeTime;
        return true;
    }
    // After the entries: "." and, below the root, "..".
    while (search.position < d.count + 2) {
        const bool dot = search.position == d.count;
        ++search.position;
        // ".." is skipped at the root.
        if (!dot && d.parentDirOffset == ARCHIVE_NONE) continue;
        std::string name = dot ? "." : "..";
        if (!Archive_WildcardMatch(search.pattern, name)) continue;
        record = ArchiveFindRecord{name, true, 0, 0, 0};
        return true;
    }
    // Once position passes count + 1, every further call returns false.
    return false;
}

// ---- member data ----------------------------------------------------------

bool Archive::ReadStored(uint64_t offset, uint8_t* dst, size_t len, ArchiveFileHandle* handle) const {
    // Every read is bounded by the file size; a memory archive is also bounded by its image.
    if (!FitsIn(offset, len, fileSize_)) return false;
    if (isMemory_) {
        if (!FitsIn(offset, len, image_.size())) return false;
        std::copy_n(image_.data() + offset, len, dst);
        return true;
    }
    // A disk archive needs a handle; a null handle fails the read.
    return handle && handle->ReadAt(offset, dst, len);
}

// Checks the range, reads the stored bytes, deciphers them, undoes the Huffman coding and then the
// LZ coding. The result must be exactly e.size bytes.
bool Archive::DecodeMember(const ArchiveFileEntry& e, const ArchiveKey& key, ArchiveFileHandle* handle,
                           std::vector<uint8_t>& out, std::string* error) const {
    const uint64_t storedLen = StoredLength(e);
    const uint64_t n = e.IsLz() ? e.lzSize : e.size;
    if (storedLen == ARCHIVE_NONE || !FitsIn(StoredOffset(e), storedLen, fileSize_))
        return Fail(error, "member data runs past the end of the file");
    try {
        std::vector<uint8_t> stored(static_cast<size_t>(storedLen));
        if (!ReadStored(StoredOffset(e), stored.data(), stored.size(), handle))
            return Fail(error, "member data cannot be read");
        // Skipped when DecipherImage has already deciphered the image in place; the caller
        // supplies the key, and e.size goes as the third argument.
        if (!NoKey() && !imageDeciphered_) Archive_XorDecipher(stored.data(), stored.size(), e.size, key);

        std::string why;
        std::vector<uint8_t> area;  // the N bytes under the Huffman coding
        if (e.IsHuffman()) {
            // The Huffman stream must fit in the stored bytes; the plain middle follows it.
            if (e.huffmanSize > storedLen) return Fail(error, "member Huffman size past its stored bytes");
            const uint64_t k = header_.huffmanSpanK;
            // A partial member codes only its head and tail: 1024·k bytes each.
            const bool partial = k != ARCHIVE_SPAN_WHOLE && n > 2048 * k;
            const uint64_t coded = partial ? 2048 * k : n;
            // Each coded byte takes at least one bit, which bounds what a sound stream can claim.
            if (coded > e.huffmanSize * 8) return Fail(error, "member Huffman stream too short for its size");
            std::vector<uint8_t> decoded(static_cast<size_t>(coded));
            int64_t got = Archive_HuffmanDecode(stored.data(), size_t(e.huffmanSize), decoded.data(),
                                                decoded.size(), &why);
            if (got < 0) return Fail(error, "member: " + why);
            if (uint64_t(got) != coded) return Fail(error, "member Huffman stream decodes to the wrong size");
            // For example, with k=1 and n=5000, area[0,1024) takes the decoded head,
            // area[1024,3976) the 2952 plain bytes, and area[3976,5000) the decoded tail.
            if (partial) {
                const size_t half = size_t(1024 * k);
                area.resize(size_t(n));
                std::copy_n(decoded.begin(), half, area.begin());
                // StoredLength made the stored bytes huffmanSize + (n - coded) long, so this copy
                // stays in bounds.
                std::copy_n(stored.begin() + size_t(e.huffmanSize), size_t(n - coded), area.begin() + half);
                std::copy_n(decoded.begin() + half, half, area.end() - half);
            } else {
                area = std::move(decoded);
            }
        } else {
            area = std::move(stored);
        }

        if (e.IsLz()) {
            // This first pass measures the decoded length, which must equal S before out is sized.
            int64_t s = Archive_LzDecode(area.data(), area.size(), nullptr, 0, &why);
            if (s < 0) return Fail(error, "member: " + why);
            if (uint64_t(s) != e.size) return Fail(error, "member LZ stream decodes to the wrong size");
            // A match token of three bytes or more yields at most 8,195 bytes.
            if (e.size > (uint64_t(area.size()) / 3 + 1) * ARCHIVE_LZ_MAX_MATCH)
                return Fail(error, "member LZ stream too short for its size");
            out.resize(size_t(e.size));
            if (Archive_LzDecode(area.data(), area.size(), out.data(), out.size(), &why) != s)
                return Fail(error, "member: " + why);
        } else {
            // An uncoded member's stored bytes must already be exactly S.
            if (area.size() != e.size) return Fail(error, "member decodes to the wrong size");
            out = std::move(area);
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, "not enough memory to decode the member");
    }
    return true;
}

// Reports the absolute stored offset and the decoded size S, not the stored length.
bool Archive::GetFileInfo(std::string_view path, uint64_t* position, uint64_t* size) {
    ArchiveFileEntry e;
    if (!FindEntry(path, &e, nullptr)) return false;
    if (position) *position = StoredOffset(e);
    if (size) *size = e.size;
    return true;
}

void Archive::DecipherImage() {
    // Runs only for a memory image with a key, and only once.
    if (!isMemory_ || imageDeciphered_ || NoKey()) return;
    struct Pending {
        uint64_t dirOff;
        int depth;
    };
    std::vector<Pending> stack{{0, 0}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        ArchiveDirEntry d = DirAt(header_.dirTableOffset + p.dirOff);
        const uint64_t first = header_.fileTableOffset + d.firstFileEntryOffset;
        for (uint64_t i = 0; i < d.count; ++i) {
            ArchiveFileEntry e = FileAt(first + i * ARCHIVE_FILE_ENTRY_SIZE);
            if (e.IsDirectory()) {
                // Past the depth cap, deeper directories are left undeciphered; Validate has
                // already refused such trees.
                if (p.depth + 1 < MAX_DIR_DEPTH) stack.push_back({e.dataOffset, p.depth + 1});
                continue;
            }
            // Empty members are skipped.
            if (e.size == 0) continue;
            const uint64_t len = StoredLength(e);
            if (!FitsIn(StoredOffset(e), len, image_.size())) continue;  // refused at opening
            // Each member uses its own key, built from its name and the names of the directories
            // around it.
            Archive_XorDecipher(image_.data() + StoredOffset(e), size_t(len), e.size,
                                MakeFileKey(p.dirOff, e));
        }
    }
    // Set afterwards so DecodeMember skips deciphering and a second call does nothing.
    imageDeciphered_ = true;
}
