/*
 * Finds a game's own SoundFont files and opens the chosen one in the synthesiser. Listing gathers,
 * in order, the data folder's archive members, then the data folder's loose files on the disk,
 * then the root folder's loose files, each group sorted by name. Each record carries the game
 * path, the name shown in messages and, for a member, the archive's path on the disk. A member is
 * streamed from a game-file handle into KitMidi, a loose file is opened through
 * GameFiles_OpenPath, and every failure reason names the font with its archive.
 */
#include "sound/GameSoundFont.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveMount.h"
#include "platform/midi/KitMidi.h"

namespace {

bool IsSoundFontName(const std::string& name) {
    // Five is the least size that leaves a name before the extension: ".sf2" alone is refused,
    // "a.sf2" passes.
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    // Only the last four characters are lowercased, so "VILLAGE.SF2" and "x.Sf3" both match.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sf2" || ext == ".sf3";
}

// The regular files of a folder on the disk that are named like SoundFonts,
// sorted; links are passed over.
std::vector<std::string> LooseSoundFonts(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // An error opening or advancing the listing ends the loop and keeps the names found so far; a
    // missing folder gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // symlink_status describes the entry itself, so a link to a regular file is not regular
        // here; a status error also counts as not regular.
        if (IsSoundFontName(name) && std::filesystem::is_regular_file(it->symlink_status(kindError))) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The members named like SoundFonts that the archive standing for `folder`
// answers for, sorted; none when no archive stands for it.
std::vector<std::string> ArchivedSoundFonts(const std::string& folder) {
    std::vector<std::string> found;
    FileFindInfo info;
    const int64_t search = File_FindFirst(folder + "*", &info);
    if (search < 0) return found;
    // The guard caps the search at 1,048,576 entries.
    int guard = 0;
    do {
        if (!info.directory && IsSoundFontName(info.name) && Archive_ServesFirst(folder + info.name))
            found.push_back(info.name);
    } while (++guard < 1 << 20 && File_FindNext(search, &info) == 0);
    File_FindClose(search);
    std::sort(found.begin(), found.end());
    // Sorting first lets unique drop a name that the search reports more than once.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The archive's path as it stands beside the folder (<game>/Data.vorn for <game>/Data/).
std::string ArchivePathFor(const std::string& folder) {
    std::string stem = folder;
    while (!stem.empty() && stem.back() == '/') stem.pop_back();
    // Trailing slashes are dropped first, so "<game>/Data/" gives "<game>/Data" plus the
    // extension; an empty g_ArchiveExt falls back to ".vorn".
    return stem + (g_ArchiveExt.empty() ? ".vorn" : g_ArchiveExt);
}

// The synthesiser's reasons name a font as "<shown>"; a member's archive
// follows that name, as every other message names it.
void NameTheArchive(const Midi_GameSoundFont& font, std::string* error) {
    if (!error || font.archive.empty()) return;
    const std::string quoted = "\"" + font.shown + "\"";
    const size_t at = error->find(quoted);
    // Only the first quoted occurrence gets the suffix, placed just after its closing quote.
    if (at != std::string::npos) error->insert(at + quoted.size(), " in " + font.archive);
}

}  // namespace

std::string Midi_SoundFontName(const Midi_GameSoundFont& font) {
    return "\"" + font.shown + "\"" + (font.archive.empty() ? std::string() : " in " + font.archive);
}

std::vector<Midi_GameSoundFont> Midi_ListGameSoundFonts(const Midi_SoundFontPlaces& places) {
    std::vector<Midi_GameSoundFont> fonts;
    if (!places.dataFolder.empty()) {
        for (const std::string& name : ArchivedSoundFonts(places.dataFolder))
            fonts.push_back({places.dataFolder + name, name, true, ArchivePathFor(places.dataFolder)});
        if (places.looseDataFolder)
            for (const std::string& name : LooseSoundFonts(places.dataFolder))
                fonts.push_back({places.dataFolder + name, places.dataFolder + name, false, ""});
    }
    // A root that equals the data folder is skipped, so its loose files are not listed twice.
    if (!places.root.empty() && places.root != places.dataFolder)
        for (const std::string& name : LooseSoundFonts(places.root))
            fonts.push_back({places.root + name, places.root + name, false, ""});
    return fonts;
}

int Midi_OpenGameSoundFont(const Midi_GameSoundFont& font, std::string* error) {
    const std::string cannot = "the SoundFont " + Midi_SoundFontName(font) + " could not be loaded";
    if (font.archived) {
        const int handle = File_Open(font.path);
        // A handle of 0 is a failed open; a handle not served from the archive is closed and
        // refused, because the record says the font is a member.
        if (handle == 0 || File_IsInArchive(handle) != 1) {
            if (handle != 0) KitHandle_Close(handle);
            if (error) *error = cannot + " (it could not be read)";
            return -1;
        }
        const int64_t size = File_HandleSize(handle);
        const int result = KitMidi_OpenGameFontFrom(
            uint64_t(std::max<int64_t>(size, 0)),
            [handle](void* to, size_t n) { return File_Read(to, n, handle) == int64_t(n); }, font.shown, error);
        KitHandle_Close(handle);
        if (result != 0) NameTheArchive(font, error);
        return result;
    }
    SafeFileError why = SAFE_OK;
    std::FILE* file = GameFiles_OpenPath(font.path, &why);
    if (!file) {
        if (error) *error = cannot + " (" + SafeFile_ErrorText(why) + ")";
        return -1;
    }
    // The FILE is handed over; this function does not close it.
    return KitMidi_OpenGameFont(file, font.shown, error);
}
