/*
 * Holds the single live map and its per-frame work. Setup loads a map file and builds its events,
 * parallel common events, panorama, loop and scroll state. StartMapAudio starts the map's music
 * and ambience, and Update runs once per frame: pending page refreshes, scrolling, shaking, zoom
 * interpolation and then every event's update. Display and scroll values are quarter pixels and go
 * through 64-bit or wider arithmetic before being clamped back into 32 bits. Map_ReloadGameData
 * rereads all game data and sets the current map up again while keeping the view.
 */
#include "map/GameMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "gamedata/GamedataNotice.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "map/MapUnits.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "shell/GameSystem.h"
#include "sound/SoundManager.h"

Game_Map g_Map;
// This is the global refresh request; RefreshEvents on g_Map clears it together with the map's own
// flag.
uint8_t g_NeedRefresh = 0;
// Set to 1 while a panorama named by file waits for the layer to load it.
int32_t g_PanoramaByFile = 0;

Game_Map::Game_Map() {
    // The tile-set list is filled before Reset so ChangeTileSet has entries to pick from.
    tileSets = TileSet_MakeDefaultList();
    Reset();
}

void Game_Map::Reset() {
    mapId = -1;
    displayX = displayY = 0;
    zoomCenterX = zoomStartCenterX = zoomCenterY = zoomStartCenterY = 0;
    zoomPercent = zoomStartPercent = 100;
    zoomFrames = zoomFramesLeft = 0;
    viewCenterX = viewCenterY = 0;
    viewZoomPercent = 100;
    needRefresh = 0;
    frameCount = 0;
    shakePowerX = shakeSpeedX = shakePowerY = shakeSpeedY = 0;
    shakeFramesX = shakeFramesY = shakeValueX = shakeValueY = 0;
    shakeDirX = shakeDirY = 0;
    events.clear();
    parallelEvents.clear();
    reservedInts.clear();
}

namespace {

void ShowBadTileSet(const std::string& fileName) {
    Gamedata_MessageBox(Msg_Translate("マップ移動エラー"),
                        Fmt_Format(Msg_Translate("エラー：マップデータ %s が破損しているか、\r\n"
                                                 "マップファイル形式ではありません。"),
                                   fileName.c_str()),
                        GD_BOX_OK_CANCEL);
}

// Reads a decimal integer of a panorama text from position p (-1: the start):
// white space skipped, a sign allowed, no digits give 0.
int32_t ReadNumberAt(const std::string& t, long p) {
    // p is the line feed that ends the previous line; it counts as white space and is skipped.
    size_t i = p < 0 ? 0 : static_cast<size_t>(p);
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\v' || t[i] == '\f' || t[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int64_t v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Capped at 2^32 so long digit runs cannot overflow before the final clamp. Example: "
        // -12x" gives -12 and "x" gives 0.
        v = std::min<int64_t>(v * 10 + (t[i] - '0'), int64_t{1} << 32);
        ++i;
    }
    return Map_ClampInt(negative ? -v : v);
}

long NextLineFeed(const std::string& t, long p) {
    // Searches after p, or from the start for -1; -1 means no further line feed.
    const size_t from = p < 0 ? 0 : static_cast<size_t>(p) + 1;
    const size_t at = t.find('\n', from);
    return at == std::string::npos ? -1 : static_cast<long>(at);
}

// Shake and scroll arithmetic on script values goes through 64 bits.
void ShakeAxis(int32_t& value, int32_t& dir, int32_t& frames, int32_t power, int32_t speed) {
    if (frames <= 0 && value == 0) return;
    const __int128 f = Map_FrameFactor();
    // The step is speed x power x dir x 64 / frame factor / 10, truncated at each division: speed
    // 2, power 3 and factor 1 give 38. It is limited to a quarter of the 64-bit range so v + step
    // cannot overflow.
    const __int128 wide = static_cast<__int128>(speed) * power * dir * 64 / f / 10;
    const int64_t step = wide > INT64_MAX / 4 ? INT64_MAX / 4 : wide < -(INT64_MAX / 4) ? -(INT64_MAX / 4) : static_cast<int64_t>(wide);
    const __int128 v = value;
    // While more than one frame remains, the value moves freely; after that it moves only while it
    // stays on the same side of zero, and settles at 0 on the step that would reach or cross it.
    if (frames > 1 || v * (v + step) > 0) {
        value = Map_ClampInt(static_cast<int64_t>(std::clamp<__int128>(v + step, INT64_MIN, INT64_MAX)));
    } else {
        value = 0;
    }
    // The direction turns at ±power x 128, for example 384 for power 3.
    const int64_t limit = static_cast<int64_t>(power) * 128;
    if (value > limit) dir = -1;
    if (value < -limit) dir = 1;
    // Counts above 99999 never run down, so such a shake lasts until StopShake.
    if (frames >= 1 && frames <= 99999) --frames;
}

// One frame of a scroll axis: dirLow is the direction that subtracts.
void ScrollAxis(int32_t& display, int32_t& rest, int32_t speed, int32_t dir, int dirLow, bool loop,
                int64_t mapTiles, int64_t screenSize) {
    // rest is the distance still to scroll; each frame moves by speed but never beyond what
    // remains. Example: rest 10 at speed 4 moves 4, 4, then 2.
    if (rest <= 0) return;
    const int64_t step = std::clamp<int64_t>(speed, -static_cast<int64_t>(rest), rest);
    const int64_t span = mapTiles * Map_TileSize() * 4;
    int64_t d = display;
    if (dir == dirLow) {
        // A looping axis wraps below zero by one map span in quarter pixels; otherwise the view
        // stops at 0.
        if (loop && span > 0) {
            d = (span - step + d) % span;
        } else {
            d = std::max<int64_t>(0, d - step);
        }
    } else {
        d += step;
        if (!loop) {
            // A non-looping map stops where the screen's far edge meets the map's, and at 0 for
            // maps smaller than the screen.
            d = std::min(d, (mapTiles * Map_TileSize() - screenSize) * 4);
            if (d < 0) d = 0;
        }
    }
    display = Map_ClampInt(d);
    rest = Map_ClampInt(std::max<int64_t>(0, static_cast<int64_t>(rest) - speed));
}

}  // namespace

PanoramaText Map_ParsePanoramaText(std::string t) {
    // Carriage returns are dropped first, so CRLF and LF texts parse the same.
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    PanoramaText out;
    if (t.empty()) return out;
    long p = NextLineFeed(t, -1);
    // Line one is the file name; the next three lines are scroll x, scroll y and parallax.
    // Example: "sky.png\n2\n-1\n50" gives sky.png, 2, -1 and 50.
    out.file = p < 0 ? t : t.substr(0, static_cast<size_t>(p));
    int32_t* fields[3] = {&out.scrollX, &out.scrollY, &out.parallax};
    for (int32_t* field : fields) {
        *field = ReadNumberAt(t, p);
        p = NextLineFeed(t, p);
    }
    return out;
}

void Game_Map::ReadPanoramaSetting(int32_t n) {
    const int items = g_SystemDB.DB_GetItemCount(0);
    // Map types with fewer than five items have no panorama setting, and the screen's panorama
    // stays as it is.
    if (items < 5) return;
    const int32_t v = g_SystemDB.DB_ReadInt(0, n, 4);
    // In item 4, -1 or above selects a panorama entry by index, and -3 takes the text of item 7.
    if (v >= -1) {
        g_Screen.panoramaIndex = v;
    } else if (v == -3 && items >= 8) {
        const PanoramaText pano = Map_ParsePanoramaText(g_SystemDB.DB_ReadString(0, n, 7));
        g_Screen.panoramaFile = pano.file;
        g_Screen.panoramaScrollX = pano.scrollX;
        g_Screen.panoramaScrollY = pano.scrollY;
        g_Screen.panoramaParallax = pano.parallax;
        // An empty text means no panorama. A file name leaves the index as it
        // was: the layer reads the file at its next frame and takes -2 then.
        g_PanoramaByFile = pano.file.empty() ? 0 : 1;
        if (pano.file.empty()) g_Screen.panoramaIndex = -1;
    }
}

bool Game_Map::Setup(int32_t n) {
    mapId = n;
    const std::string fileName = g_SystemDB.DB_ReadString(0, n, 0);
    MapData loaded;
    if (!loaded.Load(fileName)) {
        g_System.sceneState = SCENE_EXIT;
        g_ExitCode = EXIT_DATA_FAULT;
        return false;
    }
    // A tile-set number that names no tile set is a damaged map: refused the
    // same way, before anything of the running map changes.
    const int32_t ts = loaded.header.tileSet;
    if (ts < 0 || static_cast<size_t>(ts) >= tileSets.size()) {
        ShowBadTileSet(fileName);
        g_System.sceneState = SCENE_EXIT;
        g_ExitCode = EXIT_DATA_FAULT;
        return false;
    }
    // The loaded map replaces the running one only after both checks have passed.
    mapData = std::move(loaded);
    ChangeTileSet(ts);
    displayX = displayY = 0;
    needRefresh = 0;

    events.clear();
    // mapData and the tile set are in place first because each event's constructor refreshes its
    // page, and a touch page's check already reads this map's passability.
    events.reserve(mapData.events.size());
    for (const auto& record : mapData.events) events.emplace_back(record);

    // Parallel common events are built only when the list is empty, so they carry over map
    // changes; Map_ReloadGameData empties the list to rebuild it. Start kinds 2 and 3 get entries.
    if (parallelEvents.empty()) {
        for (size_t i = 0; i < g_CommonEvents.size(); ++i) {
            const int kind = g_CommonEvents[i].StartKind();
            if (kind != 2 && kind != 3) continue;
            ParallelCommonEvent entry;
            entry.commonEventIndex = static_cast<int32_t>(i);
            CommonEvent_RefreshParallel(entry);
            parallelEvents.push_back(std::move(entry));
        }
    }

    scrollDirX = scrollDirY = scrollRestX = scrollRestY = 0;
    // A transfer stops any running scroll and sets the default speed 4.
    scrollSpeedX = scrollSpeedY = 4;
    ReadPanoramaSetting(n);

    loopX = loopY = 0;
    // A map type without the item (older or hand-made databases) has no loop.
    const int32_t loop = g_SystemDB.DB_GetItemCount(0) > 3 ? g_SystemDB.DB_ReadInt(0, n, 3) : 0;
    // Item 3 set to 1 loops sideways, 2 up and down, and 3 both.
    if (loop == 1 || loop == 3) loopX = 1;
    if (loop == 2 || loop == 3) loopY = 1;

    eventIdsByName.clear();
    // With duplicate names, the later record's id wins.
    for (const auto& record : mapData.events) eventIdsByName[record.name] = record.id;
    return true;
}

// Only the tile layers and the size are replaced; events, tile set and the rest of the map stay.
bool Game_Map::ReloadLayers(int32_t n) {
    mapId = n;
    MapData loaded;
    if (!loaded.Load(g_SystemDB.DB_ReadString(0, n, 0))) {
        g_System.sceneState = SCENE_EXIT;
        g_ExitCode = EXIT_DATA_FAULT;
        return false;
    }
    mapData.layers = std::move(loaded.layers);
    mapData.header.width = loaded.header.width;
    mapData.header.height = loaded.header.height;
    return true;
}

void Game_Map::StartMapAudio() {
    // Item 1 and 2 are entries of the BGM and BGS lists (-1 silence, -2 keep
    // what plays); -3 names a file in item 5 or 6 instead.
    const int items = g_SystemDB.DB_GetItemCount(0);
    const int32_t bgm = items > 1 ? g_SystemDB.DB_ReadInt(0, mapId, 1) : -2;
    if (bgm == -3 && items >= 6) {
        // PlayFile returns a sound entry or SOUND_FILE_HANDLED; any other result is played as an
        // entry with the same settings.
        const int e = g_SoundManager.PlayFile(0, 5, 0, 100, 100, 0, g_SystemDB.DB_ReadString(0, mapId, 5));
        if (e != SOUND_FILE_HANDLED) g_SoundManager.Play(0, e, 5, 0, -1);
        g_System.lastBgmVolumePercent = g_System.fileSoundVolume;
    } else if (bgm >= -1) {
        g_SoundManager.Play(0, bgm, 5, 0, -1);
    }
    // The level moves to the remembered percent under the master volume.
    g_SoundManager.bgmFadeFromVolume = g_SoundManager.bgmVolume;
    g_SoundManager.bgmFadeCounter = 0;
    g_SoundManager.bgmFadeLength = 1;
    // A counter of 0 with length 1 makes this a one-step fade to correction x remembered percent /
    // 100: correction 80 with 50 percent gives 40.
    g_SoundManager.bgmVolume = g_Screen.bgmVolumeCorrection * g_System.lastBgmVolumePercent / 100;

    const int32_t bgs = items > 2 ? g_SystemDB.DB_ReadInt(0, mapId, 2) : -2;
    if (bgs == -3 && items >= 7) {
        const int e = g_SoundManager.PlayFile(1, 5, 0, 100, 100, 0, g_SystemDB.DB_ReadString(0, mapId, 6));
        // The file entry is played again unless the file was handled and the screen already shows
        // BGS -3.
        if (!(e == SOUND_FILE_HANDLED && g_Screen.bgsNumber == -3)) g_SoundManager.Play(1, e, 5, 0, -1);
        g_System.lastBgsVolumePercent = g_System.fileSoundVolume;
    } else if (bgs >= -1) {
        g_SoundManager.Play(1, bgs, 5, 0, -1);
    }
    g_SoundManager.bgsFadeFromVolume = g_SoundManager.bgsVolume;
    g_SoundManager.bgsFadeCounter = 0;
    g_SoundManager.bgsFadeLength = 1;
    g_SoundManager.bgsVolume = g_Screen.bgsVolumeCorrection * g_System.lastBgsVolumePercent / 100;
}

void Game_Map::RefreshEvents() {
    if (mapId >= 0) {
        // Runs only with a loaded map; the variables' map id is set to this map before page
        // conditions are tested.
        g_Variables.mapIdOverride = mapId;
        for (auto& e : events) e.Refresh();
        for (auto& entry : parallelEvents) CommonEvent_RefreshParallel(entry);
    }
    needRefresh = 0;
    // Only the live map clears the global request.
    if (this == &g_Map) g_NeedRefresh = 0;
}

void CommonEvent_RefreshParallel(ParallelCommonEvent& entry) {
    const int32_t index = entry.commonEventIndex;
    bool run = false;
    if (index >= 0 && static_cast<size_t>(index) < g_CommonEvents.size()) {
        const CommonEventData& c = g_CommonEvents[static_cast<size_t>(index)];
        const int kind = c.StartKind();
        if (kind == 3) {
            run = true;
        } else if (kind == 2) {
            int32_t code = c.conditionVar;
            // The common event's own self variable.
            if (code >= 1600000 && code <= 1699999) code = 15000000 + index * 100 + code % 100;
            const int64_t v = g_Variables.ReadInt(code);
            const int64_t k = c.conditionValue;
            switch (c.CompareOp()) {
                case 0: run = v > k; break;
                case 1: run = v >= k; break;
                case 2: run = v == k; break;
                case 3: run = v <= k; break;
                case 4: run = v < k; break;
                case 5: run = v != k; break;
                // Operation 6 needs every bit of k set in v: 13 against 5 holds, and 13 against 2
                // fails.
                case 6: run = (v & k) == k; break;
                default: run = false; break;
            }
        }
    }
    if (run) {
        // An existing interpreter is kept, so a lasting true condition does not restart it; a
        // false condition destroys it and ends the run.
        if (entry.interpreters.empty()) {
            Game_Interpreter interp;
            interp.Clear();
            interp.isParallel = 1;
            entry.interpreters.push_back(std::move(interp));
        }
    } else {
        entry.interpreters.clear();
    }
}

void Game_Map::StartScroll(int32_t dx, int32_t dy, int32_t s) {
    // A zero distance picks 4 or 8, but its rest of 0 keeps that axis still.
    scrollDirX = dx > 0 ? 6 : 4;
    scrollDirY = dy > 0 ? 2 : 8;
    const int64_t rx = std::llabs(static_cast<int64_t>(dx)), ry = std::llabs(static_cast<int64_t>(dy));
    scrollRestX = Map_ClampInt(rx);
    scrollRestY = Map_ClampInt(ry);
    const double dist = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    auto speedFor = [&](int64_t r) -> int32_t {
        double base;
        if (s == 8) {
            const int64_t t = Map_TileSize();
            // For speed 8, the base is the axis distance times twice the tile size, with the
            // distance capped so the product stays near 2 x 10^9.
            base = static_cast<double>(std::min<int64_t>(2000000000 / (2 * t), r) * t * 2);
        } else {
            // Other speeds give 2^(s + 1) up to 8 and 2^s above 8, with the exponent kept between
            // -64 and 62.
            const int e = std::clamp(s > 8 ? s : s + 1, -64, 62);
            base = std::trunc(std::pow(2.0, e));
        }
        if (!(dist > 0)) return 1;
        // Each axis gets a share of the base in proportion to its distance, so both axes finish
        // together along a straight line: s 3, dx 30, dy 40 give base 16 and speeds 9 and 12. A
        // zero distance or a result below 1 gives 1.
        const double speed = std::trunc(base * (static_cast<double>(r) / dist));
        if (!(speed >= 1)) return 1;
        return speed > 2147483647.0 ? 2147483647 : static_cast<int32_t>(speed);
    };
    scrollSpeedX = speedFor(rx);
    scrollSpeedY = speedFor(ry);
}

void Game_Map::SetChipAttribute(int32_t chip, int32_t value) {
    // Chips outside the current flag table are ignored; RestoreChipAttributes brings back the
    // table the tile set loaded.
    if (chip >= 0 && static_cast<size_t>(chip) < tileFlags.size()) tileFlags[static_cast<size_t>(chip)] = value;
}

void Game_Map::RestoreChipAttributes() { tileFlags = loadedTileFlags; }

bool Game_Map::ChangeTileSet(int32_t n) {
    if (n < 0 || static_cast<size_t>(n) >= tileSets.size()) return false;
    tileSet = tileSets[static_cast<size_t>(n)];
    baseChipImage = tileSet.imageFiles[0];
    // Image 0 is the base chip sheet and images 1 to 31 fill the first 31 auto-tile slots; slot 31
    // is left empty.
    for (size_t i = 0; i < 31; ++i) autoTileImages[i] = tileSet.imageFiles[i + 1];
    autoTileImages[31].clear();
    tileFlags = tileSet.chipFlags;
    loadedTileFlags = tileFlags;
    tileTags = tileSet.chipBytes;
    return true;
}

void Game_Map::StartShake(int axis, int32_t power, int32_t speed, int32_t frames) {
    // Axis 0 shakes up and down and any other axis sideways; each starts moving in the positive
    // direction.
    if (axis == 0) {
        shakePowerY = power;
        shakeSpeedY = speed;
        shakeDirY = 1;
        shakeFramesY = frames;
    } else {
        shakePowerX = power;
        shakeSpeedX = speed;
        shakeDirX = 1;
        shakeFramesX = frames;
    }
}

// Only the counts end here; ShakeAxis then lets each value run back to 0.
void Game_Map::StopShake() { shakeFramesX = shakeFramesY = 0; }

void Game_Map::UpdateShake() {
    ShakeAxis(shakeValueX, shakeDirX, shakeFramesX, shakePowerX, shakeSpeedX);
    ShakeAxis(shakeValueY, shakeDirY, shakeFramesY, shakePowerY, shakeSpeedY);
}

void Game_Map::Update() {
    g_CommandsThisFrame = 0;
    Interp_BeginFrameWork();
    if (needRefresh || g_NeedRefresh) RefreshEvents();

    ScrollAxis(displayX, scrollRestX, scrollSpeedX, scrollDirX, 4, loopX, GetWidth(), Map_GameScreenWidth());
    ScrollAxis(displayY, scrollRestY, scrollSpeedY, scrollDirY, 8, loopY, GetHeight(), Map_GameScreenHeight());

    UpdateShake();
    // Map option 0, read as a signed byte, scales the shake: 64 with a value of 384 gives 12.
    const int64_t o = static_cast<int8_t>(Map_Option(0));
    shakeOffsetX = static_cast<int32_t>(o * shakeValueX / 2048);
    shakeOffsetY = static_cast<int32_t>(o * shakeValueY / 2048);

    if (zoomFramesLeft > 0) {
        // The view moves from the start toward the target by the frames left: start 100 %, target
        // 200 %, 10 frames and 5 left give 150 %. At the last frame the start takes the target,
        // ready for the next zoom.
        --zoomFramesLeft;
        if (zoomFramesLeft <= 0) zoomStartPercent = zoomPercent;
        const int64_t f = zoomFramesLeft;
        // A save may hold a zero length with frames left: counted as one frame.
        const int64_t d = std::max(1, zoomFrames);
        viewCenterX = Map_ClampInt(zoomCenterX - f * (static_cast<int64_t>(zoomCenterX) - zoomStartCenterX) / d);
        viewCenterY = Map_ClampInt(zoomCenterY - f * (static_cast<int64_t>(zoomCenterY) - zoomStartCenterY) / d);
        viewZoomPercent = Map_ClampInt(zoomPercent - f * (static_cast<int64_t>(zoomPercent) - zoomStartPercent) / d);
    } else {
        viewCenterX = zoomCenterX;
        viewCenterY = zoomCenterY;
        viewZoomPercent = zoomPercent;
    }

    for (size_t i = 0; i < events.size(); ++i) {
        events[i].Update();
        // An abort stops the remaining events and skips this frame's count.
        if (g_AbortEvents) return;
    }
    // The count wraps at 2400000 so it stays bounded.
    frameCount = (frameCount + 1) % 2400000;
}

void Map_ReloadGameData() {
    const int32_t keepX = g_Map.displayX, keepY = g_Map.displayY;
    g_CommonEventNameMap.clear();
    // An empty list gets one entry before loading.
    if (g_CommonEvents.empty()) CommonEvent_ResizeList(1);
    CommonEvent_LoadFile("BasicData/CommonEvent.dat");
    CommonEvent_RebuildNameMap();
    g_Screen.panoramaIndex = -1;
    DB_LoadAll(true);
    DB_RebuildNameIndex();
    Interp_PrelinkCommonEvents();
    TileSet_LoadFile(g_Map.tileSets);
    // The reset deletes every sound; with the entries stopped first, the map's
    // set-up below starts its music again instead of taking it as playing.
    g_SoundManager.Play(0, -1, 0, 0, -1);
    g_SoundManager.Play(1, -1, 0, 0, -1);
    g_SoundManager.Reset();
    g_Map.parallelEvents.clear();
    // Every database gets pointers to the three reloaded databases.
    for (DataBase* db : {&g_SystemDB, &g_UserDB, &g_VariableDB}) {
        db->systemDb = &g_SystemDB;
        db->userDb = &g_UserDB;
        db->variableDb = &g_VariableDB;
    }
    // The map is set up again from the reloaded data, and the parallel common events are rebuilt
    // because their list was just emptied; the view from before is then restored.
    g_Map.Setup(g_Map.mapId);
    g_Map.StartMapAudio();
    g_Map.displayX = keepX;
    g_Map.displayY = keepY;
}
