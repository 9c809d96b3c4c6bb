#pragma once
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

// The one FreeType library of the player and the faces opened from it. A face
// file is opened once and kept for the rest of the run (a font handle may be
// drawing from it after its private file was unregistered).
FT_Library FontFaces_Library();

// The face `index` of `file`, opened on first use; nullptr with `*error` set
// when the file cannot be read as a font.
FT_Face FontFaces_Get(const std::string& file, int index, std::string* error);

// How many faces `file` holds; 0 with `*error` set when it is not a font file.
int FontFaces_Count(const std::string& file, std::string* error);
