#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The cursor every game-data loader parses its file with. Every read is
// bounds-checked: a read past the end, or a size or count that the bytes left
// cannot hold, sets a sticky failure flag and yields zeros or an empty text
// without moving the cursor. A loader checks Failed() once at the end (or at
// any point it must not go on) and reports its own damaged-file message.
class DataReader {
public:
    DataReader() = default;
    explicit DataReader(std::vector<uint8_t> bytes) : buffer_(std::move(bytes)) {}

    // Replaces the buffer and starts again at position 0 with the flag clear.
    void Reset(std::vector<uint8_t> bytes);
    void Clear();

    uint8_t ReadByte();
    int8_t ReadSignedByte() { return static_cast<int8_t>(ReadByte()); }
    int16_t ReadShort();
    int32_t ReadInt();
    // Copies n raw bytes to out; fails (out zero-filled) when fewer are left.
    bool ReadBytes(void* out, size_t n);
    std::vector<uint8_t> ReadBytes(size_t n);
    // int32 n counting the terminating NUL, then n bytes; the text ends at the
    // first NUL. Converted from the data locale unless strings are UTF-8.
    std::string ReadString();
    // The raw bytes of a string, unconverted.
    std::string ReadStringBytes();
    bool Skip(size_t n);

    // Reads an int count and checks it against the bytes left, given that each
    // item takes at least minItemBytes. A negative or impossible count fails
    // and gives 0, so nothing huge is ever allocated from a damaged file.
    int32_t ReadCount(size_t minItemBytes);
    bool CountFits(int64_t count, size_t minItemBytes) const;

    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

    size_t Pos() const { return pos_; }
    size_t Size() const { return buffer_.size(); }
    size_t Remaining() const { return buffer_.size() - pos_; }
    bool AtEnd() const { return pos_ >= buffer_.size(); }
    // Moves the cursor; a position past the end fails.
    bool Seek(size_t pos);

    bool StringsUtf8() const { return stringsUtf8_; }
    void SetStringsUtf8(bool utf8) { stringsUtf8_ = utf8; }
    // Locale of non-UTF-8 strings; null means the language setting's locale.
    void SetLocale(const char* locale) { locale_ = locale; }

    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    // For in-place descrambling of the body.
    std::vector<uint8_t>& MutableBuffer() { return buffer_; }

private:
    bool Take(size_t n);

    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    bool failed_ = false;
    bool stringsUtf8_ = false;
    const char* locale_ = nullptr;
};

// The 10-byte header of CommonEvent.dat, TileSetData.dat and the database .dat
// files. Reading it moves the cursor past it and sets the reader's UTF-8 flag.
struct DataHeader10 {
    uint8_t seeds[3] = {0, 0, 0};  // bytes 0, 3 and 9
    uint8_t check = 0;             // byte 2
    bool utf8 = false;             // byte 6 is 'U'
    bool plain = false;            // letters in place and the loader's kind letter
    bool HasSeeds() const { return seeds[0] != 0 || seeds[1] != 0 || seeds[2] != 0; }
};
inline constexpr size_t DATA_HEADER10_SIZE = 10;
// False (reader failed) when the file is shorter than the header.
bool Data_ReadHeader10(DataReader& reader, char kind, DataHeader10& out);

// The one data-file cursor the loaders share (one load at a time, main thread).
extern DataReader g_DataReader;

// The largest file of each kind a loader reads whole. Each is well above what
// the editor writes for the largest game (the largest maps, databases and
// event files are a few tens of MiB), so only a file that cannot be valid,
// such as one padded with a hole of gigabytes, is refused, before any memory
// is taken for it.
inline constexpr uint64_t DATA_MAX_GAMEDAT_BYTES = uint64_t{16} << 20;
inline constexpr uint64_t DATA_MAX_DATABASE_BYTES = uint64_t{256} << 20;
inline constexpr uint64_t DATA_MAX_COMMON_EVENT_BYTES = uint64_t{256} << 20;
inline constexpr uint64_t DATA_MAX_TILESET_BYTES = uint64_t{64} << 20;
inline constexpr uint64_t DATA_MAX_MAP_BYTES = uint64_t{128} << 20;

enum DataLoadResult {
    DATA_MISSING = 0,    // no such file (or one the lookup refuses: a link, a name leaving the folder)
    DATA_LOADED = 1,
    DATA_TOO_LARGE = 2,  // larger than its kind's limit: damaged, nothing was read
};

// Reads the whole file at path into g_DataReader and starts at position 0
// with the failure flag clear; the UTF-8 flag keeps its value until the
// loader reads its header. The path is one the loaders build from the game's
// folders (g_DataRoot + name, g_DataDirName + name, the root's Game.dat) and
// is read through the one lookup of the folder it names (GameFiles_ReadPath):
// the write folder's copy first, archives included, no link followed. On
// anything but DATA_LOADED the reader is empty and the caller reports it.
DataLoadResult Data_LoadFile(const std::string& path, uint64_t maxBytes);
void Data_FreeBuffer();

// The primitives on the shared cursor, under the names the loaders use.
inline uint8_t Data_ReadByte() { return g_DataReader.ReadByte(); }
inline int16_t Data_ReadShort() { return g_DataReader.ReadShort(); }
inline int32_t Data_ReadInt() { return g_DataReader.ReadInt(); }
inline bool Data_ReadBytes(void* out, size_t n) { return g_DataReader.ReadBytes(out, n); }
inline std::string Data_ReadString() { return g_DataReader.ReadString(); }
