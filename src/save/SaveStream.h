#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The save stream: the one buffer through which every section of a save is
// written and read. Values are little-endian and unaligned.
//
// Writing: each value is stored at g_SavePos unless g_SaveMeasureOnly is set
// (the measuring pass); g_SavePos always advances by the value's width, and the
// buffer grows as needed.
// Reading: a value of width w needs g_SavePos + w <= g_SaveSize; otherwise
// g_SaveOverrun is set, nothing is read and the reader returns 0.
extern std::vector<uint8_t> g_SaveBuffer;
extern int64_t g_SavePos;
extern int64_t g_SaveSize;
extern bool g_SaveMeasureOnly;
extern int g_SaveOverrun;
extern int g_SaveLastFieldWidth;
// Format version: the one written while writing, the file's own while reading.
extern int16_t g_SaveVersion;
// 1 when the file being read marks its texts as UTF-8 (header byte 6 "U");
// otherwise texts are in the code page of the game's language setting.
extern int g_SaveStringsUtf8;
// g_DBUseSaveBuffer (1 while the database tables work on the save stream)
// lives with the tables in gamedata/Database.h.

inline constexpr int SAVE_HEADER_SIZE = 20;
inline constexpr uint8_t SAVE_BODY_MARKER = 25;
inline constexpr uint8_t SAVE_DB_MARKER = 111;
inline constexpr int16_t SAVE_FORMAT_VERSION = 140;

// Starts writing into an empty buffer (measure: count bytes only).
void Save_BeginWrite(bool measureOnly);
// Starts reading the given image from its first byte.
void Save_BeginRead(std::vector<uint8_t> image);

void Save_WriteByte(uint8_t value);
// The bytes as they stand, as that many Save_WriteByte calls would store them.
void Save_WriteBytes(const uint8_t* data, size_t size);
void Save_WriteShort(int16_t value);
void Save_WriteInt(int32_t value);
uint8_t Save_ReadByte();
int16_t Save_ReadShort();
int32_t Save_ReadInt();

// A text field: a length of lengthWidth bytes (1, 2 or 4) counting the text's
// bytes plus one, then the text and a zero byte. A text too long for its width
// (over 254 bytes for a byte length, 32,766 for an int16 length) is cut at a
// UTF-8 character boundary, so the stored length always matches the bytes.
void Save_WriteText(std::string_view text, int lengthWidth);
// Reads a text field. A negative length, or one that runs past the image, sets
// the overrun flag and yields "" without allocating. The text ends at its first
// zero byte. When g_SaveStringsUtf8 is 0, texts with an int16 or int32 length
// are converted from the game's code page (escape runs pass unchanged); texts
// with a byte length (inside move commands) never are.
std::string Save_ReadText(int lengthWidth);
// Bytes still readable.
int64_t Save_BytesLeft();
// Charges count records of bytesEach bytes of memory to what the image being
// read may build (Read_MemoryBudget of its size, set by Save_BeginRead). Past
// it, or for a negative count, the overrun flag is set and the result is
// false: the caller treats the save as damaged and allocates nothing.
bool Save_TakeMemory(int64_t count, int64_t bytesEach);
// What the reader will charge, added up while a save is measured
// (Save_BeginTally), so that a save the reader would refuse is never
// written. Each writer calls Save_CountWritten after a count it writes, with
// the memory per record that the reader passes to Save_CountFits or
// Save_TakeMemory for that count (the two share the constant); outside a
// measure it does nothing. A section that reads with a
// budget of its own (the variable store's) gives its whole charge to
// Save_TakeApartMemory.
void Save_CountWritten(int64_t count, int64_t memBytes);
void Save_TakeApartMemory(int64_t bytes);
struct SaveTally {
    int64_t records = 0;  // charged to the stream's budget
    int64_t apart = 0;    // the largest charge of a section with its own budget
};
void Save_BeginTally();
SaveTally Save_EndTally();
// True when the last read was refused because what it would build passed its
// memory budget (not because its bytes were damaged); Save_NoteOverBudget
// marks it so from a section that keeps its own budget.
bool Save_OverBudget();
void Save_NoteOverBudget();
// Gives the image being read its whole budget again (a second pass over it).
void Save_ResetMemoryBudget();
// What the image being read has charged so far.
int64_t Save_MemoryCharged();
// The memory a heap block of `bytes` takes (the allocator's header and
// rounding included): what a reader charges for each vector or text it makes.
inline int64_t Save_HeapBytes(int64_t bytes) {
    if (bytes <= 0) return 0;
    const int64_t block = (bytes + 8 + 15) / 16 * 16;
    return block < 32 ? 32 : block;
}
// A count of records of at least minBytes each in the file and memBytes each
// in memory: it must fit the bytes left and the memory budget. Sets the
// overrun flag and returns false otherwise (also when it is already set).
bool Save_CountFits(int64_t count, int64_t minBytes, int64_t memBytes);
