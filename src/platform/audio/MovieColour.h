#pragma once
#include <theora/codec.h>

#include "platform/Surface.h"

// Writes the picture of a decoded Theora frame into `surface`, whose size is
// the picture's: the planes' pixels from (picX, picY) on, each chroma sample
// serving the pixels of the frame it covers (two or four of them in 4:2:2 and
// 4:2:0), turned to opaque RGB by the BT.601 matrix of studio range (Y 16..235,
// Cb and Cr 16..240), the one Theora's encoders write. False, and the surface
// as it was, when the planes do not hold the picture or the format is none
// of 4:2:0, 4:2:2 and 4:4:4.
bool Movie_ConvertPicture(const th_img_plane planes[3], th_pixel_fmt format, int picX, int picY, Surface& surface);
