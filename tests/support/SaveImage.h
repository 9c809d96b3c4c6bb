#pragma once
// For tests of save sections: the writer run through both passes of the save
// stream, and images built by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "save/SaveStream.h"

// Runs a section writer through both passes of the save stream and gives the
// image; the measuring pass must end where the writing pass ends.
template <class Write>
std::vector<uint8_t> SaveSection(Write write) {
    g_SaveVersion = SAVE_FORMAT_VERSION;
    Save_BeginWrite(true);
    write();
    const int64_t measured = g_SavePos;
    Save_BeginWrite(false);
    write();
    EXPECT_EQ(g_SavePos, measured);
    EXPECT_EQ(static_cast<int64_t>(g_SaveBuffer.size()), measured);
    return g_SaveBuffer;
}

// Starts reading the image as a file of the given format version.
inline void ReadAs(std::vector<uint8_t> image, int version) {
    Save_BeginRead(std::move(image));
    g_SaveVersion = static_cast<int16_t>(version);
    g_SaveStringsUtf8 = 1;
}

inline void PutInt(std::vector<uint8_t>& image, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
inline void PutShort(std::vector<uint8_t>& image, size_t at, int16_t v) {
    image[at] = static_cast<uint8_t>(static_cast<uint16_t>(v));
    image[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// A little-endian image built field by field.
struct SaveBytes {
    std::vector<uint8_t> bytes;
    void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void I16(int v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void I32(int64_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    // n ints counting up from first.
    void Ints(int n, int64_t first) {
        for (int i = 0; i < n; ++i) I32(first + i);
    }
    // A text with a 16-bit length that counts its closing zero.
    void Text(const std::string& s) {
        I16(static_cast<int>(s.size() + 1));
        for (char c : s) U8(static_cast<uint8_t>(c));
        U8(0);
    }
};
