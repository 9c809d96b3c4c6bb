#include "save/SaveStream.h"

std::vector<uint8_t> g_SaveBuffer;
int64_t g_SavePos = 0;
int64_t g_SaveSize = 0;
bool g_SaveMeasureOnly = false;
int g_SaveOverrun = 0;
int g_SaveLastFieldWidth = 0;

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
void Save_WriteInt(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
uint8_t Save_ReadByte() { return static_cast<uint8_t>(Take(1)); }
int32_t Save_ReadInt() { return static_cast<int32_t>(Take(4)); }
int64_t Save_BytesLeft() { return g_SaveSize > g_SavePos ? g_SaveSize - g_SavePos : 0; }
