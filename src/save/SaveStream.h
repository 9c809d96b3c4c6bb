#pragma once
#include <cstdint>
#include <string>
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

// Starts writing into an empty buffer (measure: count bytes only).
void Save_BeginWrite(bool measureOnly);
// Starts reading the given image from its first byte.
void Save_BeginRead(std::vector<uint8_t> image);

void Save_WriteByte(uint8_t value);
void Save_WriteInt(int32_t value);
uint8_t Save_ReadByte();
int32_t Save_ReadInt();
// Bytes still readable.
int64_t Save_BytesLeft();
