#pragma once
#include <cstdint>

// What a SoundFont's samples may come to in memory, read from the file's own
// chunk sizes and sample headers before the synthesiser sees the file.
//
// The synthesiser loads samples as notes need them, each sample header's
// range on its own, so what it can hold is the larger of the sample chunk and
// the sum of the header ranges (two bytes a frame, three with 24-bit data):
// headers that overlap cost each time. A compressed sample (SoundFont 3) is
// an Ogg Vorbis stream that the synthesiser decodes whole into 16-bit frames:
// it allocates the frames the stream's last page claims (its granule
// position) and decodes at most that many, so the sample counts two bytes for
// each frame the highest granule position of any page in its range claims.
// Every byte sequence that passes as an Ogg page there counts, a page hidden
// inside another's body too, since the decoder looks for the last page from
// the end of the range. Reading the ranges costs one pass over each distinct
// range and a checksum over each page; past SOUNDFONT_SCAN_FACTOR times the
// sample chunk (plus a mebibyte) of ranges and pages read, which only ranges
// that overlap over and over reach, the font counts as past any budget.
//
// A compressed sample's setup header declares the tables the decoder builds
// before it decodes a frame: each distinct range's headers are read
// (VorbisSetup_CheckOgg, on a meter as large as the one above), a range
// whose header is past the bounds makes the font SOUNDFONT_REFUSED_SAMPLE,
// and the largest tables of any range go to *decoderBytes (the synthesiser
// decodes one sample at a time).
//
// Every size in the file is hostile: the walk reads at most a few chunk
// headers and the first SOUNDFONT_MAX_SAMPLES sample headers (the most an
// instrument can name), so it costs a bounded amount of reading whatever the
// file says. -1 when the file is no SoundFont (no RIFF "sfbk" form, or no
// sample chunk inside the file).
inline constexpr int64_t SOUNDFONT_MAX_SAMPLES = 65536;
inline constexpr int64_t SOUNDFONT_SCAN_FACTOR = 4;
// What a font past the reading bound counts: more than any budget.
inline constexpr int64_t SOUNDFONT_PAST_ANY_BUDGET = int64_t{1} << 62;
// What a font with a compressed sample whose setup header is refused gives.
inline constexpr int64_t SOUNDFONT_REFUSED_SAMPLE = -2;
int64_t SoundFont_SampleBytes(int fd, int64_t* decoderBytes = nullptr);
