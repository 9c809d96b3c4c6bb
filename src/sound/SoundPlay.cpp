/*
 * Carries out the play and stop requests for background music, background sound and sound effects,
 * and steps their fades once per update. Play loads the row, moves the current BGM or BGS handle
 * into the fading slot and arms a fade counter; UpdateFade then lowers the fading handle and
 * raises the new one until the counter reaches 0, and releases the faded handle. Sound effects go
 * into the three parallel queue vectors with a frame delay; UpdateFade starts the due ones, runs
 * queued stop requests through StopSE and releases finished ones. MIDI music goes through the MIDI
 * bridge instead of a kit handle.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/KitTime.h"
#include "platform/audio/KitSound.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"

namespace {

// A row past the list reads as 0, and callers take 0 in the volume or pitch field as 100 percent.
int Field(int kind, int entry, int field) {
    if (entry < 0 || entry >= g_SystemDB.DB_GetDataCount(kind + 1)) return 0;
    return g_SystemDB.DB_ReadInt(kind + 1, entry, field);
}

std::string FileField(int kind, int entry) {
    if (entry < 0 || entry >= g_SystemDB.DB_GetDataCount(kind + 1)) return std::string();
    return g_SystemDB.DB_ReadString(kind + 1, entry, 0);
}

// For example, 80 percent at a scale of 2.5 gives a kit level of 200; 80 at 1.0 gives 80.
int KitLevel(double percent, double scale) { return static_cast<int>(std::trunc(percent * scale)); }

// The MIDI player's level from a percent: 110 % is full, and the older and
// newer games bend the quiet end differently.
int MidiLevel(double value) {
    // Older games halve any level at or below 0, truncating toward zero (-51 gives -25). Newer
    // games halve only the part below -110 (-150 gives -130).
    int v = static_cast<int>(std::trunc(value));
    if (g_GameData.Value(VAL_DATA_VERSION) <= 210) {
        if (v <= 0) v /= 2;
    } else if (v < -110) {
        v -= (v + 110) / 2;
    }
    return v;
}

// The product is taken in 64 bits so that a large base times a large pitch cannot overflow; 44100
// Hz at pitch 150 gives 66150. A handle without a recorded base gives 0.
int Frequency(const std::map<int, int>& base, int handle, int pitch) {
    const auto it = base.find(handle);
    const long long hz = it == base.end() ? 0 : static_cast<long long>(it->second) * pitch / 100;
    return static_cast<int>(std::clamp<long long>(hz, INT32_MIN, INT32_MAX));
}

}  // namespace

// Every request is noted before any filter, so the played list also holds requests that the sound
// setting turns away.
void Game_SoundManager::Play(int kind, int entry, int fade, int start, int channel) {
    if (kind < 0 || kind > 2) return;
    Note(kind, entry);
    // A g_SEandBGM value of 2 or 3 lets BGM and BGS through, and 1 or 3 lets SE through. A blocked
    // BGM or BGS request still records its entry as the screen's current number.
    if (kind != SOUND_KIND_SE && g_SEandBGM != 2 && g_SEandBGM != 3) {
        if (entry >= -1) (kind == SOUND_KIND_BGM ? g_Screen.bgmNumber : g_Screen.bgsNumber) = entry;
        return;
    }
    if (kind == SOUND_KIND_SE && g_SEandBGM != 1 && g_SEandBGM != 3) return;
    // 65535 in an entry stands for the stop request -1.
    if (entry == 65535) entry = -1;
    if (!listsPreloaded) PreloadLists();
    fade = std::max(0, fade);

    if (kind == SOUND_KIND_BGM) {
        // Asking for the BGM already playing does not restart it unless a start position is given;
        // it only refreshes the last volume percent.
        if (entry == g_Screen.bgmNumber) {
            if (entry < 0) return;
            if (start != 0) {
                if (bgmIsMidi) {
                    Midi_Stop();
                    Midi_Play(midiListId, start, 0);
                } else {
                    KitSound_Stop(bgmHandle, 0);
                    KitSound_SetPositionTime(start, bgmHandle);
                    KitSound_Play(bgmHandle, KITSOUND_PLAY_LOOP, 0);
                }
            }
            const int v = Field(0, entry, 1);
            g_System.lastBgmVolumePercent = v == 0 ? 100 : v;
            return;
        }
        const int rowHandle = entry >= 0 ? EntryHandle(0, entry) : 0;
        // A fade-out still in progress is cut to silence here because the fading slot is about to
        // take the current sound. It is kept when the requested row owns it, so fading back to a
        // sound that is fading out resumes that handle.
        if (fadingBgmHandle != 0 && fadingBgmHandle != rowHandle) {
            KitSound_SetVolume(0, fadingBgmHandle);
            const int cut = fadingBgmHandle;
            StopAndRelease(0, cut);
            ReleaseOrphan(0, cut);
        }
        // The bridge has only one MIDI player, so a MIDI song still fading out ends at once when
        // wave music takes over.
        if (fadingBgmIsMidi && !bgmIsMidi) {
            Midi_Stop();
            KitTime_Wait(1);
        }
        fadingBgmIsMidi = bgmIsMidi;
        fadingBgmHandle = bgmHandle;
        if (entry == -1) {
            fadingBgmVolume = bgmVolume;
            bgmIsMidi = false;
            bgmVolume = 0;
            // Without a fade, a list-row handle is deleted at once and dropped from its row. A
            // file-named BGM, at or past fixedSoundCount, stays in the fading slot for UpdateFade
            // to silence and release.
            if (fade == 0) {
                const int old = bgmHandle;
                if (g_Screen.bgmNumber < g_System.fixedSoundCount[0] && old != 0) {
                    KitHandle_Delete(old, 0);
                    fadingBgmHandle = 0;
                }
                baseFrequency[EntryHandle(0, g_Screen.bgmNumber)] = 0;
                if (g_Screen.bgmNumber >= 0) entryHandles[0][g_Screen.bgmNumber] = 0;
            }
            g_Screen.bgmNumber = -1;
            bgmHandle = 0;
            // Counters are fade + 1. With fade 0 the counter is 1: the next update still sees r =
            // 1 and leaves the outgoing sound at full level, and the update after that sees r = 0,
            // silences and releases it, and sets the counter to -1.
            bgmFadeCounter = bgmFadeLength = fade + 1;
            bgmFadeFromVolume = 0;
            g_Screen.bgmFile.clear();
            return;
        }
        g_Screen.bgmNumber = entry;
        // An entry below -1 is only recorded, and nothing starts.
        if (entry < -1) return;
        const int flag = entry < static_cast<int>(bgmMidiFlags.size()) ? bgmMidiFlags[static_cast<size_t>(entry)] : 0;
        if (flag == 1) {
            if (g_MidiAvailable == 0) return;
            bgmIsMidi = true;
            bgmHandle = 0;
            fadingBgmVolume = bgmVolume;
            // The MIDI master level starts at its floor; UpdateFade raises it through midiIn.
            Midi_SetMasterVolume(-127);
            const int pitch = Field(0, entry, 2);
            bgmPitch = pitch == 0 ? 100 : pitch;
            Midi_SetMasterTempo(static_cast<float>(bgmPitch * 0.01));
            int v = Field(0, entry, 1);
            if (v == 0) v = 100;
            bgmVolume = v * g_Screen.bgmVolumeCorrection / 100;
            g_System.lastBgmVolumePercent = v;
            bgmFadeFromVolume = 0;
            bgmFadeCounter = bgmFadeLength = fade + 1;
            // Field 3 is the key shift for a MIDI row, clamped to plus or minus 24. The bridge
            // takes list ids one higher than the entry.
            const int shift = std::clamp(Field(0, entry, 3), -MIDI_KEY_SHIFT_MAX, MIDI_KEY_SHIFT_MAX);
            midiListId = entry + 1;
            Midi_Play(entry + 1, start, shift);
            // A MIDI song whose corrected volume is 0 is paused at once and restarted by
            // UpdateFade when a volume returns.
            if (bgmVolume == 0) {
                Midi_Pause();
                g_System.midiPaused = 1;
            } else {
                g_System.midiPaused = 0;
            }
            g_Screen.bgmFile = FileField(0, entry);
            g_Screen.bgmVolume = v;
            g_Screen.bgmPitch = bgmPitch;
            g_Screen.bgmLoop = 0;
            return;
        }
        // -1 marks a MIDI row whose file is missing, so nothing plays.
        if (flag == -1) return;
        bgmIsMidi = false;
        if (!LoadFromDB(0, entry)) {
            bgmFadeCounter = bgmFadeLength = fade + 1;
            bgmVolume = g_Screen.bgmVolume = Field(0, entry, 1);
            g_Screen.bgmPitch = bgmPitch;
            g_Screen.bgmLoop = Field(0, entry, 3);
            return;
        }
        const int h = EntryHandle(0, entry);
        if (h == 0) {
            // The row loaded but holds no handle, so the error names the row's file and the BGM
            // ends without a fade-out of the old sound.
            Err_Report(true, Msg_Translate("サウンドデータを正常に読み込めませんでした"), FileField(0, entry), "");
            g_Screen.bgmNumber = -1;
            fadingBgmVolume = bgmVolume;
            bgmVolume = 0;
            bgmHandle = 0;
            bgmFadeFromVolume = 0;
            g_System.lastBgmVolumePercent = 0;
            g_Screen.bgmFile.clear();
            return;
        }
        bgmHandle = h;
        fadingBgmVolume = bgmVolume;
        int v = Field(0, entry, 1);
        if (v == 0) v = 100;
        bgmVolume = v * g_Screen.bgmVolumeCorrection / 100;
        g_System.lastBgmVolumePercent = v;
        bgmFadeFromVolume = 0;
        bgmFadeCounter = bgmFadeLength = fade + 1;
        const int loop = Field(0, entry, 3);
        // A loop start in field 3, in milliseconds, overrides the loop points read from the file's
        // tags. Without it, the tag start (or 0) and any tag end apply.
        if (loop != 0) {
            KitSound_SetLoopStartTime(loop, h);
        } else {
            const int ls = loopStartSample.count(h) ? loopStartSample[h] : 0;
            if (ls != 0)
                KitSound_SetLoopStartSample(ls, h);
            else
                KitSound_SetLoopStartTime(0, h);
            const int le = loopEndSample.count(h) ? loopEndSample[h] : 0;
            if (le != 0) KitSound_SetLoopEndSample(le, h);
        }
        const int pitch = Field(0, entry, 2);
        bgmPitch = pitch > 0 ? pitch : 100;
        // A pitch of 0 or less keeps 100 for the screen state and passes -1 to the kit in place of
        // a frequency.
        KitSound_SetFrequency(pitch > 0 ? Frequency(baseFrequency, h, pitch) : -1, h);
        // The same handle coming back from its fade-out keeps its current level and playback; a
        // new one starts silent and is raised by UpdateFade.
        if (fadingBgmHandle != h) KitSound_SetVolume(0, h);
        if (start >= 1) {
            KitSound_SetPositionTime(start, h);
            KitSound_Play(h, KITSOUND_PLAY_LOOP, 0);
        } else if (fadingBgmHandle != h) {
            KitSound_Play(h, KITSOUND_PLAY_LOOP, 1);
        }
        g_Screen.bgmFile = FileField(0, entry);
        g_Screen.bgmVolume = v;
        g_Screen.bgmPitch = bgmPitch;
        g_Screen.bgmLoop = loop;
        return;
    }

    if (kind == SOUND_KIND_BGS) {
        // Unlike BGM, asking for the current BGS never restarts it, even with a start position.
        if (entry == g_Screen.bgsNumber) return;
        if (fadingBgsHandle != 0) {
            const int h = entry >= 0 ? EntryHandle(1, entry) : 0;
            // The handle still fading out is cut on a stop request, or when the new row already
            // holds a different loaded handle.
            if (entry == -1 || (entry >= 0 && h != 0 && h != fadingBgsHandle)) {
                KitSound_SetVolume(0, fadingBgsHandle);
                const int cut = fadingBgsHandle;
                fadingBgsHandle = 0;
                StopAndRelease(1, cut);
                ReleaseOrphan(1, cut);
            }
        }
        // The fading slot is about to take the current sound. One still fading
        // there that the new entry does not bring back (a row not loaded yet,
        // say, after a stop without a fade) would be lost at the level it had,
        // out of reach of every later stop: it ends here.
        if (const int left = fadingBgsHandle;
            left != 0 && left != bgsHandle && (entry < 0 || EntryHandle(1, entry) != left)) {
            KitSound_SetVolume(0, left);
            fadingBgsHandle = 0;
            StopAndRelease(1, left);
            ReleaseOrphan(1, left);
        }
        fadingBgsHandle = bgsHandle;
        if (entry == -1) {
            fadingBgsVolume = bgsVolume;
            bgsVolume = 0;
            if (fade == 0) {
                if (g_Screen.bgsNumber < g_System.fixedSoundCount[1] && bgsHandle != 0) {
                    KitHandle_Delete(bgsHandle, 0);
                    fadingBgsHandle = 0;
                }
                if (g_Screen.bgsNumber >= 0) entryHandles[1][g_Screen.bgsNumber] = 0;
            }
            g_Screen.bgsNumber = -1;
            bgsHandle = 0;
            bgsFadeCounter = bgsFadeLength = fade + 1;
            bgsFadeFromVolume = 0;
            g_Screen.bgsFile.clear();
            return;
        }
        // A row that fails to load only arms the fade and records its fields; no handle takes the
        // current slot.
        if (entry >= 0 && !LoadFromDB(1, entry)) {
            bgsFadeCounter = bgsFadeLength = fade + 1;
            bgsVolume = g_Screen.bgsVolume = Field(1, entry, 1);
            g_Screen.bgsPitch = bgsPitch;
            g_Screen.bgsLoop = Field(1, entry, 3);
            return;
        }
        const int h = entry >= 0 ? EntryHandle(1, entry) : 0;
        // A missing handle ends the BGS quietly, without the error report BGM makes.
        if (entry < -1 || h == 0) {
            g_Screen.bgsNumber = -1;
            fadingBgsVolume = bgsVolume;
            bgsVolume = 0;
            bgsHandle = 0;
            bgsFadeCounter = bgsFadeLength = fade + 1;
            bgsFadeFromVolume = 0;
            g_System.lastBgsVolumePercent = g_Screen.bgsVolume;
            g_Screen.bgsFile.clear();
            return;
        }
        g_Screen.bgsNumber = entry;
        bgsHandle = h;
        fadingBgsVolume = bgsVolume;
        int v = Field(1, entry, 1);
        const int stored = v;
        if (v == 0) v = 100;
        // The in-level is at least 1 even with a correction of 0, while the screen keeps the row's
        // raw field, where 0 stays 0.
        bgsVolume = std::max(1, v * g_Screen.bgsVolumeCorrection / 100);
        g_System.lastBgsVolumePercent = v;
        bgsFadeFromVolume = 0;
        bgsFadeCounter = bgsFadeLength = fade + 1;
        const int loop = Field(1, entry, 3);
        if (loop != 0) {
            KitSound_SetLoopStartTime(loop, h);
        } else {
            const int ls = loopStartSample.count(h) ? loopStartSample[h] : 0;
            if (ls != 0)
                KitSound_SetLoopStartSample(ls, h);
            else
                KitSound_SetLoopStartTime(0, h);
        }
        const int pitch = Field(1, entry, 2);
        // Unlike BGM, a negative BGS pitch is passed on as a frequency; only 0 means the default.
        bgsPitch = pitch != 0 ? pitch : 100;
        KitSound_SetFrequency(pitch != 0 ? Frequency(baseFrequency, h, pitch) : -1, h);
        if (start >= 1) {
            KitSound_SetPositionTime(start, h);
            KitSound_Play(h, KITSOUND_PLAY_LOOP, 0);
        } else {
            KitSound_Play(h, KITSOUND_PLAY_LOOP, 1);
        }
        // The sound starts and is silenced at once, so the first fade update sets its real level.
        KitSound_SetVolume(0, h);
        g_Screen.bgsFile = FileField(1, entry);
        g_Screen.bgsVolume = stored;
        g_Screen.bgsPitch = bgsPitch;
        g_Screen.bgsLoop = loop;
        return;
    }

    // Sound effects.
    if (g_Screen.seVolumeCorrection <= 0) return;
    // The row loads before the stop check, so a stop request with a valid entry still loads that
    // row.
    if (entry >= 0) LoadFromDB(2, entry);
    if (entry == -1) {
        // With no fade, the stop takes effect at once; otherwise a stop request with handle -1
        // waits fade frames in the queue.
        if (fade == 0) {
            StopSE(channel);
        } else {
            seQueueHandles.push_back(-1);
            seQueueDelays.push_back(fade);
            seQueueChannels.push_back(channel);
        }
        return;
    }
    if (entry < 0) return;
    const int own = EntryHandle(2, entry);
    int h = own;
    // Any channel other than 0 plays a duplicate of the row's sound, so effects can overlap and be
    // stopped by channel. A failed duplicate (-1) or an unloaded row plays nothing.
    if (channel != 0) {
        h = own != 0 ? KitSound_Duplicate(own, 1) : -1;
        if (h == -1) return;
    } else if (h == 0) {
        return;
    }
    seQueueHandles.push_back(h);
    seQueueDelays.push_back(fade);
    seQueueChannels.push_back(channel);
    const int v = Field(2, entry, 1);
    // For example, a row volume of 50 with a correction of 80 gives 40 percent, or kit level 100
    // at scale 2.5. A row volume of 0 takes the correction itself.
    const int percent = v != 0 ? std::max(1, v * g_Screen.seVolumeCorrection / 100) : g_Screen.seVolumeCorrection;
    KitSound_SetVolume(KitLevel(percent, volumeScale), h);
    const int pitch = Field(2, entry, 2);
    // The frequency derives from the row's own handle, because a duplicate has no base frequency
    // recorded.
    KitSound_SetFrequency(pitch != 0 ? Frequency(baseFrequency, own, pitch) : -1, h);
}

void Game_SoundManager::StopSE(int channel) {
    // Matching requests are erased without advancing i, so the next request slides into place.
    // Duplicates, which have a nonzero channel, are deleted; a row's own sound is only stopped.
    for (size_t i = 0; i < seQueueHandles.size();) {
        if (channel != SE_CHANNEL_ALL && seQueueChannels[i] != channel) {
            ++i;
            continue;
        }
        if (seQueueHandles[i] != -1) {
            KitSound_Stop(seQueueHandles[i], 0);
            if (seQueueChannels[i] != 0) KitHandle_Delete(seQueueHandles[i], 0);
        }
        seQueueHandles.erase(seQueueHandles.begin() + static_cast<long>(i));
        seQueueDelays.erase(seQueueDelays.begin() + static_cast<long>(i));
        seQueueChannels.erase(seQueueChannels.begin() + static_cast<long>(i));
    }
    // Channel 0 or all also stops every row's own sound and the displaced file-named effects,
    // whether or not they are queued.
    if (channel == 0 || channel == SE_CHANNEL_ALL) {
        const int count = g_SystemDB.DB_GetDataCount(3);
        for (int e = 0; e < count; ++e) {
            const int h = EntryHandle(2, e);
            if (h != 0) KitSound_Stop(h, 0);
        }
        for (const int h : fileSeHandles)
            if (KitSound_IsPlaying(h) != 0) KitSound_Stop(h, 0);
        fileSeHandles.clear();
    }
}

void Game_SoundManager::UpdateFade() {
    const bool newer = g_GameData.Value(VAL_DATA_VERSION) > 210;
    // The scale is set on every update, so it follows the game's data version: 2.5 for versions
    // after 210, else 1.0.
    volumeScale = newer ? 2.5 : 1.0;
    const int step = std::max(1, g_FramesPerUpdate);

    if (bgmFadeCounter != -1) {
        // r counts frames left and e frames gone, out of n. For example, with n = 31, r = 10 and a
        // fading volume of 100, the out level is trunc(32.26) = 32, or 80 at scale 2.5.
        const int r = bgmFadeCounter, n = std::max(1, bgmFadeLength), e = n - r;
        const double rn = static_cast<double>(r) / n, en = static_cast<double>(e) / n;
        const int outLevel = KitLevel(std::trunc(rn * fadingBgmVolume), volumeScale);
        const int inLevel = KitLevel(std::trunc(en * bgmVolume) + bgmFadeFromVolume * r / n, volumeScale);
        // MIDI levels put 110 percent at 0. The outgoing level also drops by up to 127 as the fade
        // runs.
        const int midiOut = MidiLevel((fadingBgmVolume - 110) * 1.27 - e * 127.0 / n);
        const int midiIn = MidiLevel((en * bgmVolume + bgmFadeFromVolume * r / n - 110) * 1.27);
        bool midiFadeIn = false;
        if (g_Screen.bgmNumber == -1) {
            if (fadingBgmIsMidi) {
                Midi_SetMasterVolume(midiOut);
                if (r == 0) Midi_Stop();
            } else if (fadingBgmHandle != 0) {
                KitSound_SetVolume(outLevel, fadingBgmHandle);
                if (r == 0) KitSound_Stop(fadingBgmHandle, 0);
            }
        } else {
            // Both songs share the single MIDI player, which already plays the new song, so only
            // the fade-in level applies.
            if (fadingBgmIsMidi && bgmIsMidi) {
                midiFadeIn = true;
            } else {
                if (fadingBgmIsMidi) {
                    Midi_SetMasterVolume(midiOut);
                    if (r == 0) Midi_Stop();
                } else {
                    // When the current sound is the one that was fading, the fading slot is
                    // cleared so the sound is neither lowered nor released.
                    if (fadingBgmHandle == bgmHandle) fadingBgmHandle = 0;
                    if (fadingBgmHandle != 0) KitSound_SetVolume(outLevel, fadingBgmHandle);
                }
                if (bgmIsMidi)
                    midiFadeIn = true;
                else if (bgmHandle != 0)
                    KitSound_SetVolume(inLevel, bgmHandle);
            }
        }
        if (midiFadeIn) {
            // At the end of a fade to zero volume the MIDI player is paused once. Otherwise a
            // paused player restarts only when the new volume is nonzero.
            if ((bgmVolume == 0 || g_Screen.bgmVolumeCorrection == 0) && r == 0) {
                if (g_System.midiPaused == 0) {
                    Midi_Pause();
                    g_System.midiPaused = 1;
                }
            } else {
                if (g_System.midiPaused != 0 && bgmVolume != 0) {
                    g_System.midiPaused = 0;
                    Midi_Restart();
                }
                Midi_SetMasterVolume(midiIn);
            }
        }
        // At r = 0 the faded handle is released unless a row, the current slot or an SE request
        // still holds it.
        if (fadingBgmHandle != 0 && r == 0) {
            const int old = fadingBgmHandle;
            StopAndRelease(0, old);
            fadingBgmHandle = 0;
            ReleaseOrphan(0, old);
        }
        // A counter never skips 0: with a step of 2, the counter goes 3, 1, 0, -1, so the
        // releasing update always runs.
        bgmFadeCounter = r > 0 ? std::max(0, r - step) : -1;
    }

    if (bgsFadeCounter != -1) {
        const int r = bgsFadeCounter, n = std::max(1, bgsFadeLength), e = n - r;
        // The same rules as for BGM apply, without the MIDI cases.
        if (fadingBgsHandle == bgsHandle) fadingBgsHandle = 0;
        if (fadingBgsHandle != 0)
            KitSound_SetVolume(KitLevel(std::trunc(static_cast<double>(r) / n * fadingBgsVolume), volumeScale),
                               fadingBgsHandle);
        if (bgsHandle != 0)
            KitSound_SetVolume(
                KitLevel(std::trunc(static_cast<double>(e) / n * bgsVolume + bgsFadeFromVolume * r / n), volumeScale),
                bgsHandle);
        if (r == 0) {
            const int old = fadingBgsHandle;
            StopAndRelease(1, old);
            fadingBgsHandle = 0;
            ReleaseOrphan(1, old);
        }
        bgsFadeCounter = r > 0 ? std::max(0, r - step) : -1;
    }

    // Due requests start (or stop their channel); finished ones are released.
    for (size_t i = 0; i < seQueueHandles.size();) {
        const int h = seQueueHandles[i];
        // A request whose sound has ended is stopped again before its delay is checked.
        if (h != -1 && KitSound_IsPlaying(h) <= 0) KitSound_Stop(h, 0);
        // A delay above 0 is still counting down, and -1 marks a request already started; both
        // wait for the second pass.
        if (seQueueDelays[i] != 0) {
            ++i;
            continue;
        }
        if (h == -1) {
            // StopSE takes this request with the others of its channel; the
            // pass goes on with the requests after it that are still queued.
            const int channel = seQueueChannels[i];
            // StopSE erases the matching requests, this one included. Moving i back by the matches
            // before it lands on the first request after it: with [A ch1, B ch2, stop ch1, D ch2],
            // i goes from 2 to 1, at D.
            size_t removedBefore = 0;
            for (size_t j = 0; j < i; ++j)
                if (channel == SE_CHANNEL_ALL || seQueueChannels[j] == channel) ++removedBefore;
            StopSE(channel);
            i -= removedBefore;
            continue;
        }
        // The request was played here with its delay at 0; the second pass turns that delay into
        // -1.
        KitSound_Play(h, KITSOUND_PLAY_ONCE, 1);
        ++i;
    }
    for (size_t i = 0; i < seQueueHandles.size();) {
        const int h = seQueueHandles[i];
        // Only started requests that have stopped playing are dropped. A row's sound is released
        // from its row once no other request holds it, and a duplicate is always deleted.
        if (seQueueDelays[i] < 0 && KitSound_IsPlaying(h) <= 0) {
            const int channel = seQueueChannels[i];
            seQueueHandles.erase(seQueueHandles.begin() + static_cast<long>(i));
            seQueueDelays.erase(seQueueDelays.begin() + static_cast<long>(i));
            seQueueChannels.erase(seQueueChannels.begin() + static_cast<long>(i));
            const bool shared = std::find(seQueueHandles.begin(), seQueueHandles.end(), h) != seQueueHandles.end();
            if (h != -1 && !shared) StopAndRelease(2, h);
            if (h != -1 && channel != 0) KitHandle_Delete(h, 0);
            continue;
        }
        // A delay that reaches 0 waits for the next update's first pass to play it; one already at
        // 0, just played, becomes -1.
        seQueueDelays[i] = seQueueDelays[i] > 0 ? std::max(0, seQueueDelays[i] - step) : -1;
        ++i;
    }
}

void Sound_PlaySE(int number) {
    // A row past the list would be reported by the database on every cursor
    // move; there is simply nothing to play.
    if (number < 0 || number >= g_SystemDB.DB_GetDataCount(3)) return;
    // A row without a file name is skipped before Play loads anything. Channel -1 makes every such
    // effect a separate duplicate.
    if (g_SystemDB.DB_ReadString(3, number, 0).empty()) return;
    g_SoundManager.Play(2, number, 0, 0, -1);
}
