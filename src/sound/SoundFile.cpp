/*
 * Plays a sound named by a file rather than by a fixed database entry. Each call writes into a
 * ring of SOUND_SCRATCH_ENTRIES scratch slots placed after the fixed entries of database type kind
 * + 1. It then loads the file through LoadFromFile and its name cache. When that file already
 * sounds as the BGM or BGS, only that sound is retuned; otherwise the new handle and settings are
 * recorded in the slot.
 */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/audio/KitSound.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"

namespace {

// A number line read the way atoi reads it: blanks, a sign, digits up to the
// first other character, 0 when there are none. Values too large for an int
// stop at its limit rather than wrapping.
int LineNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // A "+" consumes the sign and leaves the value positive.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    // Capping at 2^32 keeps long digit runs from overflowing; the clamp then turns "99999999999"
    // into INT32_MAX and "-99999999999" into INT32_MIN.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(v * 10 + (text[i] - '0'), 1LL << 32);
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int Game_SoundManager::PlayFile(int kind, int fade, int loopStart, int volume, int pitch, int start, std::string name) {
    if (kind < 0 || kind > 2) return -1;
    // This name loads no file and takes no slot: it calls Play on kinds 0 and 1 with entry -1,
    // then Reset.
    if (name == "INITIALIZE") {
        Play(0, -1, 0, 0, -1);
        Play(1, -1, 0, 0, -1);
        Reset();
        return SOUND_FILE_HANDLED;
    }
    g_System.fileSoundVolume = volume;
    // The double modulo keeps the slot offset in 0..N-1 for a negative count: with N = 10, a count
    // of -3 gives 7.
    const int next = ((g_System.addedSoundCount[kind] % SOUND_SCRATCH_ENTRIES) + SOUND_SCRATCH_ENTRIES) %
                     SOUND_SCRATCH_ENTRIES;
    const int fixed = std::max(0, g_System.fixedSoundCount[kind]);
    const int slot = fixed + next;
    // The table grows so that the slot exists before it is written.
    if (g_SystemDB.DB_GetDataCount(kind + 1) <= slot) g_SystemDB.DB_EnsureDataCount(kind + 1, slot + 1);

    // Removing CR makes "a.ogg\r\n80" read like "a.ogg\n80".
    name.erase(std::remove(name.begin(), name.end(), '\r'), name.end());
    const size_t firstBreak = name.find('\n');
    // An empty name, or a first line of zero or one character, is refused; a name without a break
    // is all file.
    if (name.empty() || firstBreak == 0 || firstBreak == 1) return -1;
    const std::string file = name.substr(0, firstBreak);
    if (firstBreak != std::string::npos) {
        const std::string rest = name.substr(firstBreak + 1);
        // "town.ogg\n80\n150\n2000" gives volume 80, pitch 150 and loop start 2000; missing lines
        // keep the arguments.
        volume = g_System.fileSoundVolume = LineNumber(rest);
        const size_t second = rest.find('\n');
        if (second != std::string::npos) {
            const std::string rest2 = rest.substr(second + 1);
            pitch = LineNumber(rest2);
            const size_t third = rest2.find('\n');
            if (third != std::string::npos) loopStart = LineNumber(rest2.substr(third + 1));
        }
    }

    // The cache holds only names that passed the checked road (LoadFromFile).
    const std::string path = Path_JoinFileName(g_DataDirName, file);
    // A nonzero start deletes the cached handle in both caches, so LoadFromFile reads the file
    // afresh.
    if (start != 0 && !path.empty()) {
        for (auto& cache : g_SoundNameCache) {
            const auto it = cache.find(path);
            if (it == cache.end()) continue;
            KitHandle_Delete(it->second, 0);
            cache.erase(it);
        }
    }
    LoadFromFile(kind, slot, file);
    // kind / 2 picks cache 0 for kinds 0 and 1 and cache 1 for kind 2, matching how LoadFromFile
    // fills them.
    const auto& cache = g_SoundNameCache[static_cast<size_t>(kind / 2)];
    const auto found = cache.find(path);
    const int h = found == cache.end() ? 0 : found->second;

    if (kind == SOUND_KIND_BGM) {
        // A MIDI BGM has no cached handle, so it is matched by file name instead.
        const bool playing = bgmIsMidi ? file == g_Screen.bgmFile : (h != 0 && h == bgmHandle);
        if (playing) {
            // The fade runs at least one step: a fade of 0 gives 1, and 30 gives 31.
            bgmFadeCounter = bgmFadeLength = std::max(1, fade + 1);
            bgmFadeFromVolume = fadingBgmVolume = bgmVolume;
            // The correction is a percentage: volume 80 with correction 50 gives 40.
            bgmVolume = volume * g_Screen.bgmVolumeCorrection / 100;
            bgmPitch = pitch;
            if (bgmIsMidi) {
                // Pitch 150 becomes tempo 1.5.
                Midi_SetMasterTempo(static_cast<float>(pitch * 0.01));
                if (start != 0) {
                    Midi_Stop();
                    Midi_Play(midiListId, start, 0);
                }
            } else {
                // The product is widened to avoid int overflow: 44100 Hz at pitch 150 gives 66150.
                const long long hz = static_cast<long long>(baseFrequency[bgmHandle]) * pitch / 100;
                KitSound_SetFrequency(static_cast<int>(std::clamp<long long>(hz, INT32_MIN, INT32_MAX)), bgmHandle);
            }
            g_Screen.bgmVolume = volume;
            g_Screen.bgmPitch = bgmPitch;
            return SOUND_FILE_HANDLED;
        }
    } else if (kind == SOUND_KIND_BGS) {
        if (h == bgsHandle) {
            bgsFadeCounter = bgsFadeLength = std::max(1, fade + 1);
            bgsFadeFromVolume = fadingBgsVolume = bgsVolume;
            bgsVolume = volume * g_Screen.bgsVolumeCorrection / 100;
            bgsPitch = pitch;
            const long long hz = static_cast<long long>(baseFrequency[bgsHandle]) * pitch / 100;
            KitSound_SetFrequency(static_cast<int>(std::clamp<long long>(hz, INT32_MIN, INT32_MAX)), bgsHandle);
            g_Screen.bgsVolume = volume;
            g_Screen.bgsPitch = bgsPitch;
            return SOUND_FILE_HANDLED;
        }
    } else {
        // An effect still sounding from this slot is added to fileSeHandles once, before the slot
        // takes the new handle.
        const int before = EntryHandle(2, slot);
        if (before != 0 && KitSound_IsPlaying(before) != 0 &&
            std::find(fileSeHandles.begin(), fileSeHandles.end(), before) == fileSeHandles.end())
            fileSeHandles.push_back(before);
    }

    entryHandles[static_cast<size_t>(kind)][slot] = h;
    g_SystemDB.DB_WriteString(kind + 1, slot, 0, file);
    g_SystemDB.DB_WriteInt(kind + 1, slot, 1, volume);
    g_SystemDB.DB_WriteInt(kind + 1, slot, 2, pitch);
    // Only BGM and BGS entries store a loop start.
    if (kind != SOUND_KIND_SE) g_SystemDB.DB_WriteInt(kind + 1, slot, 3, loopStart);
    const int previous = fixed + (next + SOUND_SCRATCH_ENTRIES - 1) % SOUND_SCRATCH_ENTRIES;
    // The slot written by the previous call is blanked: with N = 10, next 0 blanks fixed + 9.
    if (previous < g_SystemDB.DB_GetDataCount(kind + 1)) g_SystemDB.DB_WriteString(kind + 1, previous, 0, "");
    // The counter wraps, so the next call takes the following slot.
    g_System.addedSoundCount[kind] = (next + 1) % SOUND_SCRATCH_ENTRIES;
    return slot;
}
