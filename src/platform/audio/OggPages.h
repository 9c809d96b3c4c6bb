#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The pages of an Ogg file image, found as libogg's sync finds them.
//
// A decoder library looks for pages on its own: libvorbisfile's open looks
// for the last page by stepping back a chunk from the end and scanning
// forward to the end at every step, and its seeks back up the same way from
// the page they stand before. Bytes that hold no page cost it the square of
// their length (a file followed by 128 MiB of one byte takes half a minute to
// open), and a capture pattern in them costs the checksum of the page it
// claims. A sound's image is therefore handed to the decoders as its pages
// alone, back to back: what a reader taking the file in order would take,
// without the bytes between and after them, where a reader finds nothing.

// Whether the bytes at p (n of them at hand) make a whole page as libogg's
// sync takes one: the capture pattern, the segment table and body within n,
// and the checksum. Its length in *len. *cost gets what the check read and
// checksummed (its header and segment table, and the body it summed), also
// when the answer is no, so a search for pages can charge every try.
bool OggPages_At(const uint8_t* p, size_t n, size_t* len, uint64_t* cost);

// Keeps of an Ogg image only its pages, in place and in their order: from
// the start, a whole page is kept and the search goes on after it; anywhere
// else the search goes on at the next capture pattern, so bytes that are no
// page (between pages, after the last one, a page cut short by the file's
// end) are dropped. A well-formed file is left as it is. The search is
// bounded: the bytes it scans and checksums are taken from the work a setup
// walk of the image is given (VorbisSetup_WorkFor), and false when a file
// runs out of it (capture patterns over and over, each claiming a page to
// checksum): the image is then no sound, and half kept.
bool OggPages_Keep(std::vector<uint8_t>& image);

// The most streams an Ogg sound file may begin. A sound file holds one; a
// game's chained music a handful of links, each a stream of its own. The
// decoders' opens look for every link before anything plays (libvorbisfile
// with a frame of its stack for each, both libraries keeping each link's
// headers), so a file of thousands of tiny links is refused before either
// sees it.
inline constexpr size_t OGG_MAX_STREAMS = 64;

// The most pages the decoders' opens may step back over, in all, from the end
// of each link to its stream's last page that tells a position (a granule
// position other than -1). Both libraries find a link's length that way, a
// page at a time, each step reading a chunk of 64 KiB before the page it
// stands on: a file that ends in millions of small pages telling none took
// them minutes. A link ends on its stream's last page, or a few pages of
// another stream grouped with it.
inline constexpr int64_t OGG_MAX_STEPS_BACK = 1024;

struct OggPages_Streams {
    int64_t streams = 0;      // pages that begin a stream
    int64_t stepsBack = 0;    // pages stepped back over, as above
    int64_t headerBytes = 0;  // the pages of each stream before it tells a position past 0
};

// Reads what an Ogg image holds for a decoder's open, at any byte, also
// inside another page's body, since a decoder that bisects the file for its
// links may land there and take such a page for one of its own: the pages
// that begin a stream (OggPages_At, with the first-of-stream flag), the
// pages from each link's end back to its streams' last pages that tell a
// position, and the bytes of each stream's pages before it tells a position
// past 0: its headers, of which a decoder library keeps a copy of each
// link's (the comments whole). A link is a group of first pages and what
// follows it up to the next group. Counting stops past `limit` streams
// (limit + 1 is given). Bounded as OggPages_Keep: the bytes scanned and each
// capture pattern's page checksummed are taken from the setup walk's work for
// the image; false when it runs out.
bool OggPages_CountStreams(const uint8_t* data, size_t size, size_t limit, OggPages_Streams* out);
