#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The kit's sounds: our own mixer (48 kHz stereo float) over the SDL2 audio
// device, with decoders for WAVE (PCM 8/16/24/32-bit and float, the first
// "smpl" loop), Ogg Vorbis (vorbisfile, the LOOPSTART=/LOOPLENGTH= comments)
// and Ogg Opus (opusfile).
//
// Handles are positive, carry KITSOUND_HANDLE_TAG in their high bits and are
// never handed out twice: a deleted handle answers -1 on every call and changes
// nothing. Every call is for the main thread; the mixer runs on the audio thread.
//
// Where the mixer's time comes from:
//   - a window run: the SDL audio device pulls the mixer;
//   - headless (virtual clock), or no audio device on the machine: the mixer is
//     pulled by the kit's clock at every sound call and message pump, so voices
//     advance, one-shots end and positions move exactly as they would with sound;
//     VORN_AUDIO_OUT=FILE.wav writes what was mixed as 16-bit stereo WAVE;
//   - before KitSys_Init (unit tests): only Plat_SoundPull moves it.
//
// Integer results: 0 success, -1 failure (a bad handle included), unless said.

constexpr int KITSOUND_HANDLE_TAG = 0x50000000;

// Play types.
constexpr int KITSOUND_PLAY_ONCE = 1;
constexpr int KITSOUND_PLAY_LOOP = 3;

// Creation settings for the sounds made after them (until changed again).
// Option 0: honour the loop area recorded in the file (Vorbis comments, WAVE
// "smpl"); 1: ignore it. Returns 0.
int KitSound_SetCreateOption(int option);
// Data type 0: decode the whole sound into memory at creation (a sound longer
// than 180 seconds is kept as a file image instead); 2 (and any other value):
// keep the file image and decode it while playing. Returns 0.
int KitSound_SetCreateDataType(int type);

// Creates a sound from a memory image; the kit keeps its own copy, so the caller
// may free the buffer at once. The format is told by content, never by name.
// `bufferCount` and `joinHandle` are accepted and unused. New handle or -1
// (unknown format, damaged file, absurd rate or channel count).
int KitSound_LoadFromMemory(const void* image, size_t size, int bufferCount = 3, int joinHandle = -1);
// The same, taking the image over instead of copying it. Sounds and movies
// share one memory budget (VORN_SOUND_MEMORY_MB, 1 GiB unless set): a sound
// whose image or samples would take the total past it is -1 as well.
// `refused` (when given) tells a -1 apart: true when the bytes themselves are
// no sound the kit plays under the present creation data type (they would be
// refused again), false when the budget or the handles ran out.
int KitSound_LoadFromImage(std::vector<uint8_t>&& image, int bufferCount = 3, int joinHandle = -1,
                           bool* refused = nullptr);
// The creation data type last set (KitSound_SetCreateDataType).
int KitSound_CreateDataType();
// The same from a file read through the installed file reader (archives too).
int KitSound_LoadFile(const std::string& path, int bufferCount = 3);

// A new handle sharing the source's decoded data or file image, with its own
// position (the top), state (stopped), volume, frequency and loop area copied
// from the source. -1 for a bad source.
int KitSound_Duplicate(int handle, int bufferCount = 1);

// Play type 1 once, 3 looped (any other type counts as once). fromTop 1 starts at
// frame 0 even while playing; 0 resumes at the current or set position.
int KitSound_Play(int handle, int playType, int fromTop = 1);
// Stops and keeps the position (Play with fromTop 0 goes on from there).
int KitSound_Stop(int handle, int flag = 0);
// 1 playing, 0 stopped or a one-shot that reached its end, -1 bad handle.
int KitSound_IsPlaying(int handle);

// Volume 0..255 (values outside are clamped): 0 silent, 255 unity, on the
// logarithmic curve chosen by KitSound_SetVolumeCurve.
int KitSound_SetVolume(int volume, int handle);
int KitSound_GetVolume(int handle);  // the clamped value, -1 bad handle
// Curve 0 (the default) or 1 (the older, flatter law for old games). Applies to
// every sound at once.
int KitSound_SetVolumeCurve(int old);
// The linear gain of a volume on a curve: 0 gives 0, 255 gives 1, monotonic.
float KitSound_VolumeToGain(int volume, int curve);

// Playing frequency in Hz: pitch and speed change together (the frequency over
// the file's rate is the speed). -1 restores the file's own; other values are
// clamped to 100..200000, so 0 and negatives give the minimum.
int KitSound_SetFrequency(int hz, int handle);
// The playing frequency (the file's rate right after creation), -1 bad handle.
int KitSound_GetFrequency(int handle);

// Loop area, in the file's sample frames (one frame = a sample of every channel),
// used by looped plays: the first pass plays up to the loop end, then every pass
// starts again at the loop start. Setting one end keeps the other. A start at or
// past the end (or past the length) loops the whole sound; an end past the length
// or at 0 and below means the end of the sound.
int KitSound_SetLoopStartTime(int64_t ms, int handle);
int KitSound_SetLoopStartSample(int64_t frame, int handle);
int KitSound_SetLoopEndSample(int64_t frame, int handle);
// The loop area as it stands (file area or setters), -1 for a bad handle.
int64_t KitSound_GetLoopStartSample(int handle);
int64_t KitSound_GetLoopEndSample(int handle);

// Position and length in the file's own milliseconds (frames x 1000 / file rate),
// whatever the playing frequency. A position past the length is clamped to it.
int KitSound_SetPositionTime(int64_t ms, int handle);
int64_t KitSound_GetPositionTime(int handle);
int64_t KitSound_GetLengthTime(int handle);
// The same in sample frames.
int64_t KitSound_GetPositionSample(int handle);
int64_t KitSound_GetLengthSample(int handle);

// Deletes one sound (stopping it). KitHandle_Delete routes sound handles here.
int KitSound_Delete(int handle);
// Deletes every sound, duplicates included. Returns 0.
int KitSound_DeleteAll(int flag = 0);
// Live sound handles (the debug display lists them).
int KitSound_GetHandleCount();

// A source mixed beside the sounds (the MIDI synthesiser): called on the audio
// thread under the mixer's lock to add `frames` stereo float frames at `rate` Hz
// into `out` (interleaved L R). It must not block or allocate. Null removes it.
using KitSound_SourceFn = void (*)(float* out, int frames, int rate, void* user);
void KitSound_SetExtraSource(KitSound_SourceFn fn, void* user);

// The mixer's output rate (48000).
int KitSound_GetMixRate();

// Mixes `frames` stereo frames into `out` (interleaved, overwritten) and moves
// every voice on by that much. For tests and the headless pull; a window run
// leaves it to the audio device.
void Plat_SoundPull(float* out, int frames);
