#pragma once
// The kanji IPAGothic draws, in order: characters a bench can make glyphs of
// one after another, each anew.
#include <cstdint>
#include <vector>

#include "platform/font/FontHandles.h"
#include "platform/font/FontObject.h"
#include "platform/font/KitFont.h"

inline const std::vector<uint32_t>& Bench_Kanji() {
    static const std::vector<uint32_t> list = [] {
        std::vector<uint32_t> out;
        const int h = CreateFontToHandle("IPAGothic", 16, 5, 0, KITCHARSET_UTF8, 0, 0, -1);
        FontObject* f = FontHandles_Get(h);
        for (uint32_t cp = 0x4E00; f && cp <= 0x9FFF; ++cp)
            if (FT_Get_Char_Index(f->primary, cp) != 0) out.push_back(cp);
        KitFont_Delete(h);
        return out;
    }();
    return list;
}
