#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TextTestSupport.h"
#include "text/FontCache.h"
#include "text/TextEngine.h"

inline const char* kTextDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kTextIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

inline bool TextFontFileExists(const char* path) { return std::ifstream(path, std::ios::binary).good(); }

// Text services recorded, a 640 x 480 game of version 3.00 with 32-pixel
// tiles, and the font cache set to DejaVu Sans (anti-aliased) in every slot.
class TextFontTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A palette of the given colours in system database type 12.
    static void SetPalette(std::initializer_list<uint32_t> colours);
    // The width of a string in the engine's default font.
    static int WidthOf(const std::string& s, int size = 21);

    TextServicesScope scope_;
};
