/*
 * Implements the bounds-checked cursor and the file loader that fills the one shared reader. Every
 * read first asks Take whether n bytes are left. A refusal sets the sticky failure flag, so every
 * later read also yields zeros or empty text. Data_ReadHeader10 has to come before any ReadString,
 * because it sets the UTF-8 flag that decides how later texts are decoded.
 */
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"

#include <cstdint>
#include <cstring>

#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/TextEncoding.h"

void DataReader::Reset(std::vector<uint8_t> bytes) {
    buffer_ = std::move(bytes);
    pos_ = 0;
    failed_ = false;
}

void DataReader::Clear() {
    Reset({});
    buffer_.shrink_to_fit();
}

// Compares n with the bytes left instead of computing pos_ + n, so a huge n cannot wrap around.
// With 10 bytes and pos_ at 8, n = 4 fails because 4 > 2. Once the flag is set, every request
// fails.
bool DataReader::Take(size_t n) {
    if (failed_ || n > buffer_.size() - pos_) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t DataReader::ReadByte() {
    if (!Take(1)) return 0;
    return buffer_[pos_++];
}

int16_t DataReader::ReadShort() {
    if (!Take(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(buffer_[pos_] | (buffer_[pos_ + 1] << 8));
    pos_ += 2;
    return static_cast<int16_t>(v);
}

int32_t DataReader::ReadInt() {
    if (!Take(4)) return 0;
    const uint32_t v = uint32_t{buffer_[pos_]} | (uint32_t{buffer_[pos_ + 1]} << 8) |
                       (uint32_t{buffer_[pos_ + 2]} << 16) | (uint32_t{buffer_[pos_ + 3]} << 24);
    pos_ += 4;
    return static_cast<int32_t>(v);
}

bool DataReader::ReadBytes(void* out, size_t n) {
    if (!Take(n)) {
        if (n > 0) std::memset(out, 0, n);
        return false;
    }
    if (n > 0) std::memcpy(out, buffer_.data() + pos_, n);
    pos_ += n;
    return true;
}

std::vector<uint8_t> DataReader::ReadBytes(size_t n) {
    if (!Take(n)) return {};
    std::vector<uint8_t> out(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                             buffer_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

bool DataReader::Skip(size_t n) {
    if (!Take(n)) return false;
    pos_ += n;
    return true;
}

bool DataReader::Seek(size_t pos) {
    // A position equal to the size is allowed and leaves the cursor at the end.
    if (failed_ || pos > buffer_.size()) {
        failed_ = true;
        return false;
    }
    pos_ = pos;
    return true;
}

// The count includes the terminator. With n = 4 and bytes 'a' 'b' 0 0, the text is "ab" and the
// cursor moves 8 bytes in all. With no NUL, all n bytes are kept. A negative or too-large n moves
// the cursor back to before the count.
std::string DataReader::ReadStringBytes() {
    const size_t start = pos_;
    const int32_t n = ReadInt();
    if (failed_) return {};
    if (n < 0 || !Take(static_cast<size_t>(n))) {
        failed_ = true;
        pos_ = start;
        return {};
    }
    const auto count = static_cast<size_t>(n);
    const char* text = reinterpret_cast<const char*>(buffer_.data() + pos_);
    const void* nul = count > 0 ? std::memchr(text, 0, count) : nullptr;
    const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : count;
    pos_ += count;
    return std::string(text, len);
}

std::string DataReader::ReadString() {
    std::string bytes = ReadStringBytes();
    // Empty text skips conversion. A locale set on the reader wins over the language setting's.
    if (stringsUtf8_ || bytes.empty()) {
        return bytes;
    }
    return Text_CodePageToUtf8(bytes, locale_ != nullptr ? locale_ : Text_DataLocale());
}

// Dividing the bytes left avoids multiplying a large count. With 100 bytes left and 8 per item, at
// most 12 items fit. A zero minimum accepts any non-negative count.
bool DataReader::CountFits(int64_t count, size_t minItemBytes) const {
    if (count < 0) return false;
    if (minItemBytes == 0) return true;
    return static_cast<uint64_t>(count) <= (buffer_.size() - pos_) / minItemBytes;
}

int32_t DataReader::ReadCount(size_t minItemBytes) {
    const size_t start = pos_;
    const int32_t n = ReadInt();
    if (failed_) return 0;
    if (!CountFits(n, minItemBytes)) {
        failed_ = true;
        pos_ = start;
        return 0;
    }
    return n;
}

bool Data_ReadHeader10(DataReader& reader, char kind, DataHeader10& out) {
    out = DataHeader10{};
    uint8_t h[DATA_HEADER10_SIZE];
    if (!reader.ReadBytes(h, sizeof h)) {
        return false;
    }
    out.seeds[0] = h[0];
    out.seeds[1] = h[3];
    out.seeds[2] = h[9];
    out.check = h[2];
    // The bytes at 1, 4, 5 and 7 must be the fixed letters, and byte 8 the caller's kind letter,
    // for plain to be set.
    out.utf8 = h[6] == 'U';
    out.plain = h[1] == 'V' && h[4] == 'O' && h[5] == 'R' && h[7] == 'N' &&
                h[8] == static_cast<uint8_t>(kind);
    // Stored on the reader, so the loader's later ReadString calls decode texts to match.
    reader.SetStringsUtf8(out.utf8);
    return true;
}

DataReader g_DataReader;

void Data_FreeBuffer() {
    g_DataReader.Clear();
}

DataLoadResult Data_LoadFile(const std::string& path, uint64_t maxBytes) {
    // Clearing first means every failure path leaves the reader empty. SAFE_TOO_LARGE becomes
    // DATA_TOO_LARGE, and every other lookup error becomes DATA_MISSING.
    g_DataReader.Clear();
    Gamedata_ClearRefusal();
    std::vector<uint8_t> bytes;
    const SafeFileError e = GameFiles_ReadPath(path, bytes, maxBytes);
    if (e == SAFE_TOO_LARGE) return DATA_TOO_LARGE;
    if (e != SAFE_OK) return DATA_MISSING;
    g_DataReader.Reset(std::move(bytes));
    return DATA_LOADED;
}
