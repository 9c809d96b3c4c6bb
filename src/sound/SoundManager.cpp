#include "sound/SoundManager.h"

#include <algorithm>
#include <set>

#include "data/PathSafety.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "platform/audio/KitSound.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"

// The name caches are built before the manager and outlive it.
std::array<std::map<std::string, int>, 2> g_SoundNameCache;
Game_SoundManager g_SoundManager;

namespace {
// Kept for the whole run: a file's identity never names other bytes. A game
// with more refused files than this (an archive of as many tiny members)
// starts the list again, so it never holds more than a few MiB (an identity
// is at most a path and a few numbers) and each of its files is read at most
// once more for every this many others.
constexpr size_t kMaxRefusedSoundFiles = 4096;
std::set<std::string> g_RefusedSoundFiles;

std::string RefusalKey(const std::string& identity, bool decoded) { return (decoded ? "d|" : "s|") + identity; }
}  // namespace

bool Sound_RefusedBefore(const std::string& identity, bool decoded) {
    return !identity.empty() && g_RefusedSoundFiles.count(RefusalKey(identity, decoded)) != 0;
}

void Sound_ForgetRefusedFiles() { g_RefusedSoundFiles.clear(); }

void Sound_NoteRefused(const std::string& identity, bool decoded) {
    if (identity.empty()) return;
    if (g_RefusedSoundFiles.size() >= kMaxRefusedSoundFiles) g_RefusedSoundFiles.clear();
    g_RefusedSoundFiles.insert(RefusalKey(identity, decoded));
}

namespace {
bool ValidKind(int kind) { return kind >= 0 && kind <= 2; }

void EraseByValue(std::map<std::string, int>& cache, int handle) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second == handle)
            it = cache.erase(it);
        else
            ++it;
    }
}
}  // namespace

Game_SoundManager::Game_SoundManager() {
    g_SoundNameCache[0].clear();
    g_SoundNameCache[1].clear();
}

Game_SoundManager::~Game_SoundManager() {
    // Every manager that ends takes every kit sound with it, a temporary too:
    // title processing relies on this when it swaps in a fresh one.
    KitSound_DeleteAll(0);
    seQueueHandles.clear();
    seQueueDelays.clear();
    seQueueChannels.clear();
    g_SoundNameCache[0].clear();
    g_SoundNameCache[1].clear();
}

int Game_SoundManager::EntryHandle(int kind, int entry) const {
    if (!ValidKind(kind)) return 0;
    const auto it = entryHandles[static_cast<size_t>(kind)].find(entry);
    return it == entryHandles[static_cast<size_t>(kind)].end() ? 0 : it->second;
}

bool Game_SoundManager::HeldByEntry(int kind, int handle) const {
    for (const auto& [entry, h] : entryHandles[static_cast<size_t>(kind)])
        if (h == handle) return true;
    return false;
}

void Game_SoundManager::Note(int kind, int entry) {
    if (played.size() >= 64) played.erase(played.begin());
    played.push_back(std::to_string(kind) + ":" + std::to_string(entry));
}

int Game_SoundManager::ResizeTables() {
    bgmMidiFlags.clear();
    const int count = g_SystemDB.DB_GetDataCount(1);  // -1 without a BGM list
    bgmMidiFlags.resize(static_cast<size_t>(std::max(0, count + 20)), 0);
    volumeScale = 2.5;
    return 1;
}

void Game_SoundManager::StopAndRelease(int kind, int handle) {
    if (!ValidKind(kind) || handle == 0) return;
    if (kind == SOUND_KIND_BGM && bgmHandle != 0 && handle == bgmHandle) return;
    if (kind == SOUND_KIND_BGS && bgsHandle != 0 && handle == bgsHandle) return;
    auto& table = entryHandles[static_cast<size_t>(kind)];
    const int count = g_SystemDB.DB_GetDataCount(kind + 1);
    for (int e = 0; e < count; ++e) {
        const auto it = table.find(e);
        if (it == table.end() || it->second != handle) continue;
        baseFrequency[handle] = 0;
        it->second = 0;
        KitSound_Stop(handle, 0);
        KitHandle_Delete(handle, 0);
        break;
    }
    auto& cache = g_SoundNameCache[static_cast<size_t>(kind / 2)];
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second == handle) {
            cache.erase(it);
            break;
        }
    }
}

void Game_SoundManager::ReleaseOrphan(int kind, int handle) {
    // A faded-out sound that no row holds any more (a scratch row stopped or
    // replaced meanwhile) would otherwise stay allocated, still playing at
    // level 0, until every sound is released.
    if (handle == 0 || handle == bgmHandle || handle == bgsHandle || HeldByEntry(kind, handle)) return;
    if (std::find(seQueueHandles.begin(), seQueueHandles.end(), handle) != seQueueHandles.end()) return;
    for (auto& cache : g_SoundNameCache) EraseByValue(cache, handle);
    KitHandle_Delete(handle, 0);
    baseFrequency[handle] = 0;
}

bool Game_SoundManager::ReleaseEntry(int kind, int entry) {
    if (!ValidKind(kind) || entry < 0) return false;
    const int h = EntryHandle(kind, entry);
    if (h == 0 || h == bgmHandle || h == bgsHandle) return false;
    KitSound_Stop(h, 0);
    KitHandle_Delete(h, 0);
    baseFrequency[h] = 0;
    entryHandles[static_cast<size_t>(kind)][entry] = 0;
    if (entry >= g_System.fixedSoundCount[kind]) {
        const std::string key = Path_JoinFileName(g_DataDirName, g_SystemDB.DB_ReadString(kind + 1, entry, 0));
        auto& cache = g_SoundNameCache[static_cast<size_t>(kind / 2)];
        const auto it = cache.find(key);
        if (it != cache.end()) {
            if (it->second != 0) {
                KitSound_Stop(it->second, 0);
                KitHandle_Delete(it->second, 0);
            }
            cache.erase(it);
        }
    }
    return true;
}

bool Game_SoundManager::ReleaseUnused(bool all) {
    for (int kind = 0; kind < 3; ++kind) {
        auto& table = entryHandles[static_cast<size_t>(kind)];
        const int count = g_SystemDB.DB_GetDataCount(kind + 1);
        for (int e = 0; e < count; ++e) {
            const auto it = table.find(e);
            if (it == table.end() || it->second == 0) continue;
            const int h = it->second;
            if (!all) {
                if (KitSound_IsPlaying(h) != 0) continue;
                if (kind == SOUND_KIND_SE &&
                    std::find(seQueueHandles.begin(), seQueueHandles.end(), h) != seQueueHandles.end())
                    continue;
            }
            KitHandle_Delete(h, 0);
            baseFrequency[h] = 0;
            it->second = 0;
            EraseByValue(g_SoundNameCache[static_cast<size_t>(kind / 2)], h);
        }
    }
    if (all) {
        KitSound_DeleteAll(0);
        g_SoundNameCache[0].clear();
        g_SoundNameCache[1].clear();
    }
    return true;
}

int Game_SoundManager::Reset() {
    // The scale of the game's volume law stays: an effect played in the same
    // frame, before the next fade update, must not come out 2.5 times louder.
    const double scale = volumeScale;
    ResizeTables();
    volumeScale = scale;
    ReleaseUnused(true);
    fadingBgmHandle = bgmHandle = fadingBgsHandle = bgsHandle = 0;
    bgmFadeCounter = bgsFadeCounter = bgmFadeLength = bgsFadeLength = -1;
    bgmVolume = bgsVolume = bgmPitch = bgsPitch = 100;
    listsPreloaded = false;
    bgmIsMidi = false;
    g_SoundNameCache[0].clear();
    g_SoundNameCache[1].clear();
    seQueueHandles.clear();
    seQueueDelays.clear();
    seQueueChannels.clear();
    fileSeHandles.clear();
    return 1;
}

int Game_SoundManager::LoadedCount() const {
    int n = 0;
    for (int kind = 0; kind < 3; ++kind) {
        const int count = g_SystemDB.DB_GetDataCount(kind + 1);
        for (const auto& [entry, h] : entryHandles[static_cast<size_t>(kind)])
            if (h != 0 && entry >= 0 && entry < count) ++n;
    }
    return n;
}

std::vector<std::string> Game_SoundManager::LoadedNames() const {
    std::vector<std::string> names;
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& [entry, h] : entryHandles[static_cast<size_t>(kind)])
            if (h != 0 && entry >= 0 && entry < g_System.fixedSoundCount[kind])
                names.push_back(g_SystemDB.DB_ReadString(kind + 1, entry, 0));
    }
    for (const auto& cache : g_SoundNameCache)
        for (const auto& [path, h] : cache) names.push_back(path);
    return names;
}

void Sound_DeleteAll() { KitSound_DeleteAll(0); }
