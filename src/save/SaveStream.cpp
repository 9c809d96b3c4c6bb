/*
 * Holds the one save buffer and its cursor, through which every section is written and read.
 * Save_BeginWrite or Save_BeginRead must come first: they reset the cursor, size and overrun flag,
 * and Save_BeginRead also sets the memory budget that Save_TakeMemory and Save_CountFits draw
 * down. Writers store little-endian values through Put, which only advances the cursor in a
 * measuring pass; readers go through Take, which checks bounds and raises g_SaveOverrun instead of
 * reading. During a measuring pass, Save_BeginTally and Save_EndTally add up what the reader would
 * later charge for the counts written.
 */
#include "save/SaveStream.h"

#include <algorithm>

#include "data/ReadBudget.h"
#include "data/TextEncoding.h"

std::vector<uint8_t> g_SaveBuffer;
int64_t g_SavePos = 0;
int64_t g_SaveSize = 0;
bool g_SaveMeasureOnly = false;
// Only the two Begin calls clear it; Take does not test it, so a later in-range read still
// succeeds, and callers test it between sections.
int g_SaveOverrun = 0;
// Width of the last value moved; for a text it is the stored length (text plus terminator), and a
// written byte run sets 1.
int g_SaveLastFieldWidth = 0;
int16_t g_SaveVersion = SAVE_FORMAT_VERSION;
int g_SaveStringsUtf8 = 1;

namespace {
// Set from Read_MemoryBudget(g_SaveSize) by Save_BeginRead and Save_ResetMemoryBudget;
// Save_MemoryCharged is that budget minus what is left here.
int64_t g_SaveMemoryLeft = 0;
// Set while a save is measured: the counts a writer announces are not
// checked but added up as the reader will charge them.
bool g_SaveTallying = false;
int64_t g_SaveTally = 0;
// A maximum, not a sum: each section with its own budget is charged apart from the others.
int64_t g_SaveApartTally = 0;
// The last read was refused by its memory budget rather than by its bytes.
bool g_SaveOverBudget = false;

// Adds count * bytesEach, saturating at INT64_MAX; non-positive inputs add nothing. Example: total
// INT64_MAX - 10, count 3, bytesEach 4: (10) / 4 = 2 < 3, so total becomes INT64_MAX instead of
// overflowing.
void AddTo(int64_t& total, int64_t count, int64_t bytesEach) {
    if (count <= 0 || bytesEach <= 0) return;
    if (count > (INT64_MAX - total) / bytesEach) {
        total = INT64_MAX;
        return;
    }
    total += count * bytesEach;
}
}  // namespace

void Save_BeginWrite(bool measureOnly) {
    g_SaveBuffer.clear();
    g_SavePos = 0;
    g_SaveSize = 0;
    g_SaveMeasureOnly = measureOnly;
    g_SaveOverrun = 0;
}

// The image is taken by value and moved in, so the caller's vector is not copied again here.
void Save_BeginRead(std::vector<uint8_t> image) {
    g_SaveBuffer = std::move(image);
    g_SavePos = 0;
    g_SaveSize = static_cast<int64_t>(g_SaveBuffer.size());
    g_SaveMeasureOnly = false;
    g_SaveOverrun = 0;
    g_SaveMemoryLeft = Read_MemoryBudget(g_SaveSize);
    g_SaveOverBudget = false;
    g_SaveTallying = false;
}

// Little-endian: 0x1234 with width 2 stores 0x34 and then 0x12. Writing past the end grows the
// buffer to g_SavePos + width.
static void Put(uint32_t value, int width) {
    if (!g_SaveMeasureOnly) {
        if (g_SaveBuffer.size() < static_cast<size_t>(g_SavePos + width)) g_SaveBuffer.resize(g_SavePos + width);
        for (int i = 0; i < width; ++i) g_SaveBuffer[g_SavePos + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    g_SavePos += width;
    g_SaveLastFieldWidth = width;
}

// On failure the position stays where it was and 0 comes back; e.g. width 4 at position 18 of a
// 20-byte image overruns (22 > 20).
static uint32_t Take(int width) {
    g_SaveLastFieldWidth = width;
    if (g_SavePos < 0 || g_SavePos + width > g_SaveSize ||
        g_SaveSize > static_cast<int64_t>(g_SaveBuffer.size())) {
        g_SaveOverrun = 1;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(g_SaveBuffer[g_SavePos + i]) << (8 * i);
    g_SavePos += width;
    return value;
}

void Save_WriteByte(uint8_t value) { Put(value, 1); }
void Save_WriteBytes(const uint8_t* data, size_t size) {
    if (!g_SaveMeasureOnly && size > 0) {
        if (g_SaveBuffer.size() < static_cast<size_t>(g_SavePos) + size) g_SaveBuffer.resize(g_SavePos + size);
        std::copy(data, data + size, g_SaveBuffer.begin() + g_SavePos);
    }
    g_SavePos += static_cast<int64_t>(size);
    if (size > 0) g_SaveLastFieldWidth = 1;
}
void Save_WriteShort(int16_t value) { Put(static_cast<uint16_t>(value), 2); }
void Save_WriteInt(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
uint8_t Save_ReadByte() { return static_cast<uint8_t>(Take(1)); }
// The two bytes are sign-extended through int16_t: 0xFFFF reads as -1.
int16_t Save_ReadShort() { return static_cast<int16_t>(Take(2)); }
int32_t Save_ReadInt() { return static_cast<int32_t>(Take(4)); }
int64_t Save_BytesLeft() { return g_SaveSize > g_SavePos ? g_SaveSize - g_SavePos : 0; }

// A negative count or size marks the image damaged but not over budget.
bool Save_TakeMemory(int64_t count, int64_t bytesEach) {
    if (!Read_TakeMemory(g_SaveMemoryLeft, count, bytesEach)) {
        g_SaveOverrun = 1;
        if (count >= 0 && bytesEach >= 0) g_SaveOverBudget = true;
        return false;
    }
    return true;
}

void Save_CountWritten(int64_t count, int64_t memBytes) {
    if (g_SaveTallying) AddTo(g_SaveTally, count, memBytes);
}

void Save_TakeApartMemory(int64_t bytes) {
    if (g_SaveTallying) g_SaveApartTally = std::max(g_SaveApartTally, bytes);
}

void Save_BeginTally() {
    g_SaveTallying = true;
    g_SaveTally = 0;
    g_SaveApartTally = 0;
}

SaveTally Save_EndTally() {
    g_SaveTallying = false;
    return {g_SaveTally, g_SaveApartTally};
}

bool Save_OverBudget() { return g_SaveOverBudget; }

void Save_NoteOverBudget() { g_SaveOverBudget = true; }

void Save_ResetMemoryBudget() { g_SaveMemoryLeft = Read_MemoryBudget(g_SaveSize); }

int64_t Save_MemoryCharged() { return Read_MemoryBudget(g_SaveSize) - g_SaveMemoryLeft; }

// Dividing the bytes left avoids overflowing count * minBytes. Example: 500 bytes left, minBytes
// 8: at most 62 records, so count 100 sets the overrun flag. minBytes 0 skips the byte check.
bool Save_CountFits(int64_t count, int64_t minBytes, int64_t memBytes) {
    if (g_SaveOverrun) return false;
    if (count < 0 || (minBytes > 0 && count > Save_BytesLeft() / minBytes)) {
        g_SaveOverrun = 1;
        return false;
    }
    return Save_TakeMemory(count, memBytes);
}

// Each cap plus the terminator fits the signed length field: 254 + 1 fits a byte, 32,766 + 1 is
// the int16 maximum.
static size_t MaxTextBytes(int lengthWidth) {
    if (lengthWidth == 1) return 254;
    if (lengthWidth == 2) return 32766;
    return 0x7FFFFFFE - 16;
}

void Save_WriteText(std::string_view text, int lengthWidth) {
    size_t n = text.size();
    size_t cap = MaxTextBytes(lengthWidth);
    if (n > cap) {
        n = cap;
        // Never end inside a UTF-8 sequence: back up over continuation bytes.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    }
    const uint32_t length = static_cast<uint32_t>(n + 1);
    Put(length, lengthWidth);
    if (!g_SaveMeasureOnly) {
        if (g_SaveBuffer.size() < static_cast<size_t>(g_SavePos) + length) g_SaveBuffer.resize(g_SavePos + length);
        for (size_t i = 0; i < n; ++i) g_SaveBuffer[g_SavePos + i] = static_cast<uint8_t>(text[i]);
        g_SaveBuffer[g_SavePos + n] = 0;
    }
    g_SavePos += length;
    // Set to the stored length, not to the width of the length field.
    g_SaveLastFieldWidth = static_cast<int>(length);
}

std::string Save_ReadText(int lengthWidth) {
    const int64_t before = g_SavePos;
    int64_t length = 0;
    if (lengthWidth == 1) length = Save_ReadByte();
    else if (lengthWidth == 2) length = Save_ReadShort();
    else length = Save_ReadInt();
    // A length read that overran leaves the position unchanged, which this test detects.
    if (g_SavePos == before) return {};  // the length itself overran
    if (length < 0 || length > Save_BytesLeft()) {
        g_SaveOverrun = 1;
        return {};
    }
    const char* start = reinterpret_cast<const char*>(g_SaveBuffer.data() + g_SavePos);
    size_t n = 0;
    while (n < static_cast<size_t>(length) && start[n] != 0) ++n;
    std::string text(start, n);
    g_SavePos += length;
    g_SaveLastFieldWidth = static_cast<int>(length);
    if (!g_SaveStringsUtf8 && lengthWidth != 1) text = Text_CodePageToUtf8Escaped(text, Text_DataLocale());
    return text;
}
