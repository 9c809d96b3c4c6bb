#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Internal to the platform: the image loaders hand content they cannot decode
// as a picture to the movie player, which opens Ogg Theora as a movie graph
// (-1 for anything else); the message pump moves every movie on.
int Plat_MovieOpen(const uint8_t* data, size_t size);
int Plat_MovieOpen(std::vector<uint8_t>&& image);
void Plat_MovieAdvanceAll();

// Decoding movies' pictures ahead on their decoders' threads without waiting
// for them (a window run on the real clock), or each frame waiting for the
// picture due (headless, on the virtual clock, so that a run shows the same
// pictures however fast the machine). Set when the kit starts; off before.
void Movie_SetDecodeAhead(bool on);
bool Movie_DecodesAhead();

// Once a frame, decoding ahead: when the main thread was kept waiting to run
// in the frame before, the decoders' threads together get a few milliseconds
// of processor time until the next (their pictures fall behind, within a
// keyframe of their clocks); otherwise they are not held back.
void Movie_PaceDecoders();
// Test support: where Movie_PaceDecoders reads how long the main thread has
// waited to run in all and the time, both in microseconds (the kernel's
// count and the monotonic clock when null); judging starts afresh, the
// decoders not held back. Whether the decoders are held to their share now.
void Movie_SetPaceReadings(int64_t (*waitedUs)(), int64_t (*nowUs)());
bool Movie_DecodersHeldToShare();

// The game is ending: every decoder's thread ends after the job under way,
// so that none competes with the shutdown; nothing waits on them after.
// Decoding ahead again (a new start) lets the threads made from then on work.
void Movie_StopDecoders();
// Lets decoders work again: a kit started after it ended plays movies.
void Movie_StartDecoders();

