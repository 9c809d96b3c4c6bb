#pragma once
#include <cstdint>

// What a SoundFont's samples may come to in memory, read from the file's own
// chunk sizes and sample headers before the synthesiser sees the file.
//
// The synthesiser loads samples as notes need them, each sample header's
// range on its own, so what it can hold is the larger of the sample chunk and
// the sum of the header ranges (two bytes a frame, three with 24-bit data):
// headers that overlap cost each time. A compressed sample (SoundFont 3)
// counts SOUNDFONT_COMPRESSED_FACTOR times its bytes, about what its decoded
// frames take at the usual compression.
//
// Every size in the file is hostile: the walk reads at most a few chunk
// headers and the first SOUNDFONT_MAX_SAMPLES sample headers (the most an
// instrument can name), so it costs a bounded amount of reading whatever the
// file says. -1 when the file is no SoundFont (no RIFF "sfbk" form, or no
// sample chunk inside the file).
inline constexpr int64_t SOUNDFONT_MAX_SAMPLES = 65536;
inline constexpr int64_t SOUNDFONT_COMPRESSED_FACTOR = 16;
int64_t SoundFont_SampleBytes(int fd);
