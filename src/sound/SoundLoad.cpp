#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "interpreter/ScriptPosition.h"
#include "platform/Format.h"
#include "platform/audio/KitSound.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"

namespace {

// Sound files are read whole and handed to the kit without a copy. A larger
// file is reported as missing: it is no sound a game ships, and with what the
// kit may decode from it a single file stays under half a gigabyte.
constexpr uint64_t kMaxSoundBytes = uint64_t{192} << 20;

// A file the kit refuses (damaged, or past what the player plays) gives no
// box where the game gives none: a list row's sound, a background sound or an
// effect then plays nothing. The maker still needs to know why the music is
// silent, so the error log and stderr say so once for each file in a run, as
// for a movie's refused sound track.
void NoteRefusedSound(const std::string& name) {
    static std::set<std::string> noted;
    const std::string path = g_DataDirName + name;
    if (noted.size() >= 4096 || !noted.insert(path).second) return;
    const std::string line = Fmt_Format(
        Msg_Translate("%s は破損しているか、このプレイヤーで再生できない音声ファイルです。この音は鳴りません。"),
        path.c_str());
    std::fprintf(stderr, "vorn-player: %s\n", line.c_str());
    File_AppendErrorLog(line);
}
// The loop-tag scan looks at tags that begin in the first 1000 bytes: their
// names end by this byte, their digits may run on past it.
constexpr size_t kTagScanBytes = 1000 + 11;

// Creation settings: music and ambience keep the file image and honour the
// loop area written in the file; effects are decoded at once and ignore it.
void SetCreateSettings(int kind) {
    if (kind == SOUND_KIND_SE) {
        KitSound_SetCreateOption(1);
        KitSound_SetCreateDataType(0);
    } else {
        KitSound_SetCreateOption(0);
        KitSound_SetCreateDataType(2);
    }
}

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

bool ContainsMidi(const std::string& s) { return Contains(s, ".mid") || Contains(s, ".MID"); }

// ".mid" or ".MID" at one of the last five positions: the path ends with it,
// or with it and one more character.
bool EndsMidi(const std::string& path) {
    if (path.size() < 5) return false;
    for (size_t at = path.size() - 5; at + 4 <= path.size(); ++at) {
        if (path.compare(at, 4, ".mid") == 0 || path.compare(at, 4, ".MID") == 0) return true;
    }
    return false;
}

void ReportLoad(const std::string& message) {
    Err_Report(true, Msg_Translate("音声ファイル読み込みエラー"), message, Interp_DescribeLocation());
}

// The tag's digits, read up to the first other byte; a value that does not fit
// a 32-bit count of frames is dropped (0) rather than wrapped.
int64_t TagDigits(const std::vector<uint8_t>& image, size_t at) {
    int64_t value = 0;
    for (; at < image.size() && image[at] >= '0' && image[at] <= '9'; ++at) {
        value = value * 10 + (image[at] - '0');
        if (value > INT32_MAX) return 0;
    }
    return value;
}

bool TagAt(const std::vector<uint8_t>& image, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return at + n <= image.size() && std::memcmp(image.data() + at, tag, n) == 0;
}

// The front of a file image that the loop-tag scan reads, kept when the image
// itself goes to the kit.
std::vector<uint8_t> TagScanPart(const std::vector<uint8_t>& image) {
    size_t end = std::min(image.size(), kTagScanBytes);
    while (end < image.size() && image[end] >= '0' && image[end] <= '9') ++end;
    return std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

void Game_SoundManager::Sound_ReadOggLoopTags(int handle, const std::vector<uint8_t>& image) {
    int64_t start = 0, length = 0;
    const size_t scan = std::min<size_t>(image.size(), 1000);
    for (size_t i = 0; i < scan; ++i) {
        if (image[i] != 'L') continue;
        if (TagAt(image, i, "LOOPSTART="))
            start = TagDigits(image, i + 10);
        else if (TagAt(image, i, "LOOPLENGTH="))
            length = TagDigits(image, i + 11);
    }
    if (start != 0) loopStartSample[handle] = static_cast<int>(start);
    // The end must fit too: a start and length near the limit give no end.
    if (length != 0 && start + length <= INT32_MAX) loopEndSample[handle] = static_cast<int>(start + length);
}

bool Game_SoundManager::LoadFromDB(int kind, int entry) {
    if (kind < 0 || kind > 2) return false;
    if (entry == -1) return true;
    if (kind != SOUND_KIND_SE && g_SEandBGM != 2 && g_SEandBGM != 3) return true;
    if (kind == SOUND_KIND_SE && g_SEandBGM != 1 && g_SEandBGM != 3) return true;
    if (kind == SOUND_KIND_BGM && entry >= 0 && entry < static_cast<int>(bgmMidiFlags.size()) &&
        bgmMidiFlags[static_cast<size_t>(entry)] == 1)
        return false;
    if (entry >= g_System.fixedSoundCount[kind]) return true;
    SetCreateSettings(kind);
    if (entry < 0) return false;
    if (EntryHandle(kind, entry) != 0) return true;

    const std::string name = g_SystemDB.DB_ReadString(kind + 1, entry, 0);
    // A name that would leave the game folder is a missing file.
    const std::string path = g_DataRoot + name;
    std::vector<uint8_t> image;
    const bool decoded = kind == SOUND_KIND_SE;
    const bool refusedBefore = !name.empty() && Sound_RefusedBefore(GameFiles_DataIdentity(name), decoded);
    std::string identity;
    if (name.empty() || !Path_StaysInFolder(name) ||
        (!refusedBefore && GameFiles_ReadData(name, image, kMaxSoundBytes, &identity) != SAFE_OK)) {
        if (name.empty())
            ReportLoad(Fmt_Format(Msg_Translate("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。"
                                                "ファイル名を設定してください。"),
                                  kind + 1, entry));
        else
            ReportLoad(Fmt_Format(Msg_Translate("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません"), kind + 1, entry, path.c_str()));
        return false;
    }
    if (kind != SOUND_KIND_BGM && ContainsMidi(name)) {
        const std::string title = kind == SOUND_KIND_BGS
                                      ? Msg_Translate("音声ファイル読み込みエラー  BGSにMIDIが設定されています")
                                      : Msg_Translate("音声ファイル読み込みエラー　SEにMIDIが設定されています");
        Err_Report(true, title, name, Interp_DescribeLocation());
        return false;
    }
    // Bytes the kit refused before fail here as they did then, unread.
    if (refusedBefore) return false;
    const std::vector<uint8_t> tags = kind != SOUND_KIND_SE ? TagScanPart(image) : std::vector<uint8_t>();
    bool refused = false;
    const int h = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
    if (h == -1) {
        if (refused) {
            Sound_NoteRefused(identity, decoded);
            NoteRefusedSound(name);
        }
        return false;
    }
    entryHandles[static_cast<size_t>(kind)][entry] = h;
    baseFrequency[h] = KitSound_GetFrequency(h);
    if (kind != SOUND_KIND_SE) Sound_ReadOggLoopTags(h, tags);
    return true;
}

void Game_SoundManager::LoadFromFile(int kind, int entry, const std::string& name) {
    if (kind < 0 || kind > 2) return;
    const std::string path = g_DataDirName + name;
    const bool midiSlot = kind == SOUND_KIND_BGM && entry >= 0 && entry < static_cast<int>(bgmMidiFlags.size());
    if (kind != SOUND_KIND_SE) {
        const bool midi = kind == SOUND_KIND_BGM && EndsMidi(path);
        if (midiSlot) bgmMidiFlags[static_cast<size_t>(entry)] = midi ? 1 : 0;
        if (!midi && g_SoundNameCache[0].count(path)) return;
    } else if (g_SoundNameCache[1].count(path)) {
        return;
    }
    if (Contains(path, ".png") || Contains(path, ".PNG") || Contains(path, ".jpg") || Contains(path, ".JPG"))
        Err_Report(true, Msg_Translate("音声ファイル読み込みエラー　強制終了の可能性があります"),
                   Fmt_Format(Msg_Translate("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります"), path.c_str()),
                   Interp_DescribeLocation());
    std::vector<uint8_t> image;
    const bool midiFile = kind == SOUND_KIND_BGM && midiSlot && bgmMidiFlags[static_cast<size_t>(entry)] == 1;
    const bool decoded = kind == SOUND_KIND_SE;
    const bool refusedBefore = !midiFile && Sound_RefusedBefore(GameFiles_DataIdentity(name), decoded);
    std::string identity;
    if (!Path_StaysInFolder(name) ||
        (!refusedBefore && GameFiles_ReadData(name, image, kMaxSoundBytes, &identity) != SAFE_OK)) {
        Err_Report(true, Msg_Translate("音声ファイル読み込みエラー"),
                   Fmt_Format(Msg_Translate("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n"), path.c_str()), "");
        return;
    }
    SetCreateSettings(kind);
    if (kind == SOUND_KIND_BGM) {
        if (midiFile) {
            Midi_AddListFromMemory(image.data(), image.size(), entry + 1);
            return;
        }
        Midi_DeleteListItem(entry + 1);
    }
    // Bytes the kit refused before fail here as they did then, unread.
    if (refusedBefore) return;
    const std::vector<uint8_t> tags = kind == SOUND_KIND_BGM ? TagScanPart(image) : std::vector<uint8_t>();
    bool refused = false;
    const int h = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
    if (h == -1) {
        if (refused) {
            Sound_NoteRefused(identity, decoded);
            NoteRefusedSound(name);
        }
        return;
    }
    g_SoundNameCache[static_cast<size_t>(kind / 2)][path] = h;
    baseFrequency[h] = KitSound_GetFrequency(h);
    if (kind == SOUND_KIND_BGM) Sound_ReadOggLoopTags(h, tags);
}

void Game_SoundManager::PreloadLists() {
    if (bgmMidiFlags.empty()) ResizeTables();
    const int fixed = std::min(g_System.fixedSoundCount[0], g_SystemDB.DB_GetDataCount(1));
    Midi_PreloadBgmList(fixed, [](int n) { return g_SystemDB.DB_ReadString(1, n, 0); }, bgmMidiFlags);
    listsPreloaded = true;
}
