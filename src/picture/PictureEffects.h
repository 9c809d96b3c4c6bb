#pragma once
#include <cstdint>
#include <string>

// Effects on ranges of pictures, and the read-back of pictures for scripts
// and text codes.

// Effect kinds of the picture effect command; the per-picture ones are stored
// by Game_Picture::ApplyEffect.
enum PictureEffectKind : int32_t {
    PICTURE_FX_FLASH = 0,
    PICTURE_FX_COLOUR = 1,
    PICTURE_FX_SHIFT = 2,
    PICTURE_FX_SHAKE = 3,
    PICTURE_FX_POINT_ZOOM = 4,
    PICTURE_FX_PULSE = 5,
    PICTURE_FX_PULSE_SAW = 6,
    PICTURE_FX_ZOOM_PULSE = 7,
    PICTURE_FX_CELLS_ONCE = 8,
    PICTURE_FX_CELLS_LOOP = 9,
    PICTURE_FX_CELLS_BOUNCE = 10,
    PICTURE_FX_TURNED_OFFSET = 11,
    PICTURE_FX_ZOOM = 12,
    PICTURE_FX_ANGLE = 13,
    PICTURE_FX_OPACITY = 14,
    PICTURE_FX_COPY = 15,
    PICTURE_FX_MOVE = 16,
    PICTURE_FX_FLASH_RISE = 17,
    PICTURE_FX_MOVIE_RATE = 18,
    PICTURE_FX_MOVIE_SEEK = 19,
    PICTURE_FX_MOVIE_VOLUME = 20,
    PICTURE_FX_HUE_SHIFT = 21,
    PICTURE_FX_HUE_SET = 22,
    PICTURE_FX_BLUR = 23,
    PICTURE_FX_INVERT = 24,
    PICTURE_FX_END_ALL = 25,
    PICTURE_FX_LEVELS = 26,
    PICTURE_FX_REMOVE_FILTERS = 27,
    PICTURE_FX_MASK_ON = 1001,
    PICTURE_FX_MASK_OFF = 1002,
};

// One effect on every picture numbered first..last (first <= last is the
// caller's duty). Kinds 15 and 16 copy or move picture value1 into the range;
// 1001 and 1002 switch the screen mask on or off for the range's pictures.
// Numbers with no picture are left alone.
void Picture_EffectRange(int32_t first, int32_t last, int32_t kind, int32_t value1, int32_t value2, int32_t value3,
                         int32_t frames);

// Copies picture `source` into every number first..last, replacing pictures
// already there; move erases the source first. A copy of a filtered picture
// draws from the shared image and gets its own filters again. A copy from a
// number with no picture does nothing; copies give no range warning.
void Picture_CopyRange(int32_t first, int32_t last, int32_t source, bool move);

// The file name or text of picture n, or "<<NotFound>>".
std::string Picture_GetText(int32_t n);

// Property p of picture n; false when there is no picture n.
bool Picture_Property(int32_t n, int p, int32_t* out);
