#include "save/SaveStream.h"

#include "data/ReadBudget.h"
#include "data/TextEncoding.h"

std::vector<uint8_t> g_SaveBuffer;
int64_t g_SavePos = 0;
int64_t g_SaveSize = 0;
bool g_SaveMeasureOnly = false;
int g_SaveOverrun = 0;
int g_SaveLastFieldWidth = 0;
int16_t g_SaveVersion = SAVE_FORMAT_VERSION;
int g_SaveStringsUtf8 = 1;

namespace {
int64_t g_SaveMemoryLeft = 0;
}

void Save_BeginWrite(bool measureOnly) {
    g_SaveBuffer.clear();
    g_SavePos = 0;
    g_SaveSize = 0;
    g_SaveMeasureOnly = measureOnly;
    g_SaveOverrun = 0;
}

void Save_BeginRead(std::vector<uint8_t> image) {
    g_SaveBuffer = std::move(image);
    g_SavePos = 0;
    g_SaveSize = static_cast<int64_t>(g_SaveBuffer.size());
    g_SaveMeasureOnly = false;
    g_SaveOverrun = 0;
    g_SaveMemoryLeft = Read_MemoryBudget(g_SaveSize);
}

static void Put(uint32_t value, int width) {
    if (!g_SaveMeasureOnly) {
        if (g_SaveBuffer.size() < static_cast<size_t>(g_SavePos + width)) g_SaveBuffer.resize(g_SavePos + width);
        for (int i = 0; i < width; ++i) g_SaveBuffer[g_SavePos + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    g_SavePos += width;
    g_SaveLastFieldWidth = width;
}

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
void Save_WriteShort(int16_t value) { Put(static_cast<uint16_t>(value), 2); }
void Save_WriteInt(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
uint8_t Save_ReadByte() { return static_cast<uint8_t>(Take(1)); }
int16_t Save_ReadShort() { return static_cast<int16_t>(Take(2)); }
int32_t Save_ReadInt() { return static_cast<int32_t>(Take(4)); }
int64_t Save_BytesLeft() { return g_SaveSize > g_SavePos ? g_SaveSize - g_SavePos : 0; }

bool Save_TakeMemory(int64_t count, int64_t bytesEach) {
    if (!Read_TakeMemory(g_SaveMemoryLeft, count, bytesEach)) {
        g_SaveOverrun = 1;
        return false;
    }
    return true;
}

void Save_ResetMemoryBudget() { g_SaveMemoryLeft = Read_MemoryBudget(g_SaveSize); }

int64_t Save_MemoryCharged() { return Read_MemoryBudget(g_SaveSize) - g_SaveMemoryLeft; }

bool Save_CountFits(int64_t count, int64_t minBytes, int64_t memBytes) {
    if (g_SaveOverrun) return false;
    if (count < 0 || (minBytes > 0 && count > Save_BytesLeft() / minBytes)) {
        g_SaveOverrun = 1;
        return false;
    }
    return Save_TakeMemory(count, memBytes);
}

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
    g_SaveLastFieldWidth = static_cast<int>(length);
}

std::string Save_ReadText(int lengthWidth) {
    const int64_t before = g_SavePos;
    int64_t length = 0;
    if (lengthWidth == 1) length = Save_ReadByte();
    else if (lengthWidth == 2) length = Save_ReadShort();
    else length = Save_ReadInt();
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
