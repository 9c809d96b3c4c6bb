/*
 * Drives the panorama and fog layers. Each public method picks a Role, which binds references into
 * g_Screen, the by-file flags and the report texts, and passes it to the shared Apply, LoadFile,
 * Scroll or Draw. Draw re-applies when appliedIndex no longer matches the role's index, and reads
 * the file text when either by-file flag is set; it then draws the image in four wrapped pieces.
 * Apply loads by database row or by restored file name, LoadFile parses a name with optional
 * scroll and parallax lines, and Scroll advances an eighth-pixel accumulator and derives the drawn
 * offset. An entry of -1 means no image, and Scroll and Draw then do nothing.
 */
#include "map/ScrollLayer.h"

#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "text/EncodedText.h"

Game_ScrollLayer* g_PanoramaLayer = nullptr;
Game_ScrollLayer* g_FogLayer = nullptr;
int32_t g_FogByFile = 0;

namespace {
// System database type of the panorama and fog lists.
constexpr int kLayerType = 13;
}  // namespace

// What differs between the panorama and the fog: their settings in the screen
// state, their by-file flags, their reports and which pair is the offset.
struct Game_ScrollLayer::Role {
    // True for the fog. Scroll then swaps the accumulator and offset pairs and divides the speed
    // by the frame factor, and Draw uses the fog's blend and opacity.
    bool fog;
    // These are references to the settings themselves, so Apply and LoadFile write back into
    // g_Screen and the flags.
    int32_t& index;
    std::string& file;
    int32_t& scrollX;
    int32_t& scrollY;
    int32_t& parallax;
    int32_t& byFile;
    uint8_t& byFileSystem;  // the same request as set by a system string
    MsgKey missingByIndex;
    MsgKey missingByFile;
    MsgKey tooSmall;

    static Role Panorama() {
        return {false,
                g_Screen.panoramaIndex,
                g_Screen.panoramaFile,
                g_Screen.panoramaScrollX,
                g_Screen.panoramaScrollY,
                g_Screen.panoramaParallax,
                g_PanoramaByFile,
                g_System.panoramaFileChanged,
                "遠景画像%d番に変更されましたが、画像がありません！",
                "遠景画像が変更されましたが、以下の画像はありません！",
                "変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
    }
    static Role Fog() {
        return {true,
                g_Screen.fogIndex,
                g_Screen.fogFile,
                g_Screen.fogScrollX,
                g_Screen.fogScrollY,
                g_Screen.fogParallax,
                g_FogByFile,
                g_System.fogFileChanged,
                "フォグ画像%d番に変更されましたが、画像がありません！",
                "フォグ画像が変更されましたが、以下の画像はありません！",
                "変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
    }
};

// Reads an optional sign, then digits up to the first non-digit, so "-12abc" gives -12 and an
// empty line gives 0. The magnitude is capped at 2^32 while reading, so a long run of digits
// cannot overflow int64 before the clamp.
int32_t Layer_ParseLineNumber(const char* begin, const char* end) {
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), INT64_C(1) << 32);
    return Map_ClampInt(negative ? -v : v);
}

void Game_ScrollLayer::ResetState() { *this = Game_ScrollLayer(); }

void Game_ScrollLayer::ApplyPanorama() { Apply(Role::Panorama()); }
void Game_ScrollLayer::ApplyFog() { Apply(Role::Fog()); }
void Game_ScrollLayer::LoadPanoramaFile() { LoadFile(Role::Panorama()); }
void Game_ScrollLayer::LoadFogFile() { LoadFile(Role::Fog()); }
void Game_ScrollLayer::ScrollPanorama() { Scroll(Role::Panorama()); }
void Game_ScrollLayer::ScrollFog() { Scroll(Role::Fog()); }
void Game_ScrollLayer::DrawPanorama() { Draw(Role::Panorama()); }
void Game_ScrollLayer::DrawFog() { Draw(Role::Fog()); }

namespace {
// The cache entry of a loaded name with the size of its whole image.
bool TakeImage(const std::string& name, int32_t& entry, int32_t& w, int32_t& h) {
    // Fails on a missing entry, a missing handle, a failed size query or an image smaller than
    // 1x1. The outputs are written only on success.
    const int e = Graphic_Entry(name);
    const int handle = Graphic_Handle(e, 0);
    int iw = 0, ih = 0;
    if (e < 0 || handle < 0 || KitGraph_GetSize(handle, &iw, &ih) != 0 || iw < 1 || ih < 1) return false;
    entry = e;
    w = iw;
    h = ih;
    return true;
}
}  // namespace

void Game_ScrollLayer::Apply(const Role& r) {
    const int32_t i = r.index;
    // The image and offsets are cleared first, so every return below leaves an empty layer unless
    // a load succeeds. Index -1 also clears the file name, and -2 restores the stored file name. A
    // database row also overwrites both scroll speeds, and overwrites the parallax when the type
    // has at least four items.
    entry = -1;
    width = height = 2;
    phaseX = phaseY = driftX = driftY = 0;
    if (i == -1) {
        r.file.clear();
        appliedIndex = i;
        return;
    }
    std::string name;
    if (i == -2) {
        name = Text_RestoreCodes(r.file);
    } else if (i >= 0) {
        name = g_SystemDB.DB_ReadString(kLayerType, i, 0);
        r.scrollX = g_SystemDB.DB_ReadInt(kLayerType, i, 1);
        r.scrollY = g_SystemDB.DB_ReadInt(kLayerType, i, 2);
        if (g_SystemDB.DB_GetItemCount(kLayerType) >= 4) r.parallax = g_SystemDB.DB_ReadInt(kLayerType, i, 3);
    }
    // An empty name (a row without an image, or a negative index other than -1 and -2) leaves
    // entry at -1 and only records the index.
    if (!name.empty()) {
        // On failure the report shows the index even for -2, and the file setting is cleared.
        if (!Graphic_LoadCached(name, 1, 1, 0) || !TakeImage(name, entry, width, height)) {
            entry = -1;
            width = height = 2;
            Err_Report(true, Fmt_Format(Msg_Translate(r.missingByIndex), i), name, "");
            r.file.clear();
            appliedIndex = i;
            return;
        }
        r.file = name;
    }
    appliedIndex = i;
    // Scroll runs once so that the offsets are valid before the first draw.
    if (entry != -1) Scroll(r);
}

void Game_ScrollLayer::LoadFile(const Role& r) {
    // Both flags are cleared first, so one request reads the text once even when the load fails.
    r.byFile = 0;
    r.byFileSystem = 0;
    std::string text = r.file;
    std::string name;
    if (text.find('\n') != std::string::npos) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        // Line 1 the name, lines 2 and 3 the scroll, the rest the parallax; a
        // missing line keeps its setting.
        const char* p = text.data();
        const char* end = p + text.size();
        const char* lf = std::find(p, end, '\n');
        name = Text_RestoreCodes(std::string(p, lf));
        r.file = name;
        // p may pass end by one after the last line, so each later read checks p > end first. For
        // example, "sky\n3" sets the name to sky and scrollX to 3, and keeps scrollY and the
        // parallax.
        p = lf + 1;
        int32_t* lines[2] = {&r.scrollX, &r.scrollY};
        for (int32_t* target : lines) {
            if (p > end) break;
            lf = std::find(p, end, '\n');
            *target = Layer_ParseLineNumber(p, lf);
            p = lf + 1;
        }
        // Only the parallax is clamped, to -999..999.
        if (p <= end) r.parallax = std::clamp(Layer_ParseLineNumber(p, end), -999, 999);
    } else {
        name = Text_RestoreCodes(text);
    }
    // An empty name turns the layer off by setting the index to -1. The next Draw's index check
    // then applies it.
    if (name.empty()) {
        r.index = -1;
        return;
    }
    // On a failed load entry is -1, so the layer shows nothing, while the index settings stay as
    // they were.
    if (!Graphic_LoadCached(name, 1, 1, 0) || !TakeImage(name, entry, width, height)) {
        entry = -1;
        Err_Report(true, Msg_Translate(r.missingByFile), name, "");
        return;
    }
    const int needW = Map_GameScreenWidth(), needH = Map_GameScreenHeight();
    // A smaller image is reported but still used.
    if (width < needW || height < needH)
        Err_Report(true, Fmt_Format(Msg_Translate(r.tooSmall), width, height, needW, needH), name,
                   Msg_Translate("このままでは正常に表示されません、画像のサイズを１画面分に増やしてください"));
    phaseX = phaseY = driftX = driftY = 0;
    // The index and appliedIndex are both set to -2, so Draw does not Apply again and lose the
    // parsed settings.
    r.index = -2;
    appliedIndex = -2;
}

void Game_ScrollLayer::Scroll(const Role& r) {
    if (r.index == -1 || entry == -1) return;
    const int64_t f = Map_FrameFactor();
    // a and b are one image width and one image height in eighths of a pixel. Example for a
    // panorama 320 pixels wide at speed 4, with frame factor 1, no shake and no parallax. The
    // first frame gives sumX = 2564 and lx = 5124, so offX = 4 and the accumulator is pulled back
    // to -2556. The next frame gives lx = 2568, so offX = 8.
    const int64_t a = 8LL * std::max(1, width), b = 8LL * std::max(1, height);
    // The panorama accumulates in drift and draws from phase; the fog the other
    // way round, and it divides its speed by the frame factor.
    int32_t& accX = r.fog ? phaseX : driftX;
    int32_t& accY = r.fog ? phaseY : driftY;
    int32_t& offX = r.fog ? driftX : phaseX;
    int32_t& offY = r.fog ? driftY : phaseY;
    // The fog's division truncates toward zero, so a speed whose magnitude is below the frame
    // factor leaves it still.
    const int64_t stepX = r.fog ? r.scrollX / f : f * r.scrollX;
    const int64_t stepY = r.fog ? r.scrollY / f : f * r.scrollY;
    int64_t sumX = static_cast<int64_t>(accX) + stepX + a;
    int64_t sumY = static_cast<int64_t>(accY) + stepY + b;
    // The parallax divisor turns the map display position into a shift against the scroll.
    // Parallax 2 with displayX 640 gives -640, and 0 means no parallax.
    const int64_t px = r.parallax == 0 ? 0 : -2LL * g_Map.displayX / r.parallax;
    const int64_t py = r.parallax == 0 ? 0 : -2LL * g_Map.displayY / r.parallax;
    const int64_t lx = g_Map.shakeOffsetX + a + sumX + px;
    // When lx passes one width, the sum is pulled back by whole widths, so the accumulator stays
    // bounded while lx % a keeps the offset.
    if (lx > a) sumX = sumX - lx + lx % a;
    const int64_t ly = g_Map.shakeOffsetY + b + sumY + py;
    if (ly > b) sumY = sumY - ly + ly % b;
    accX = Map_ClampInt(sumX);
    accY = Map_ClampInt(sumY);
    offX = Map_ClampInt(lx % a);
    offY = Map_ClampInt(ly % b);
}

void Game_ScrollLayer::Draw(const Role& r) {
    // Settings changed in g_Screen or by a by-file request take effect here, on the next draw.
    if (appliedIndex != r.index) Apply(r);
    if (r.byFile || r.byFileSystem) LoadFile(r);
    if (r.index == -1 || entry == -1) return;
    const int image = Graphic_Handle(entry, 0);
    if (image < 0) return;

    if (r.fog) {
        // fogBlend 0 or below gives mode 1, 1 gives 2, 2 gives 3, and anything higher gives 4. The
        // opacity is capped at 255 - g_SoftModeFlag and kept inside 0..255.
        const int mode = g_Screen.fogBlend <= 0 ? 1 : g_Screen.fogBlend == 1 ? 2 : g_Screen.fogBlend == 2 ? 3 : 4;
        KitDraw_SetBlendMode(mode, std::clamp(std::min(g_Screen.fogOpacity, 255 - g_SoftModeFlag), 0, 255));
    } else if (g_SoftModeFlag == 0) {
        KitDraw_SetBlendMode(0, 255);
    } else if (g_SoftModeFlag == 1) {
        KitDraw_SetBlendMode(1, 254);
    }
    const int trans = r.fog ? 1 : 0;
    int32_t& offX = r.fog ? driftX : phaseX;
    int32_t& offY = r.fog ? driftY : phaseY;
    const int W = width, H = height;
    // An offset below zero (the parallax outweighing the drift) is brought
    // back into the image so the four pieces stay inside it.
    auto wrapped = [](int32_t off, int size) { return static_cast<int>(Map_Wrap(off, 8LL * size)); };
    const int s = Map_ScreenScale();
    // Held where the products below stay inside 64 bits.
    const int z = std::clamp(g_Map.viewZoomPercent, -1000000, 1000000);

    // When zoom times screen scale is exactly 100, the image is drawn unscaled as four rectangles
    // split at the whole-pixel offset. For example, W = 320 and offX = 800 give ox = 100, so the
    // pieces are 220 and 100 pixels wide.
    if (static_cast<int64_t>(z) * s == 100) {
        const int ox = wrapped(offX, W) / 8, oy = wrapped(offY, H) / 8;
        KitDraw_GraphRect(ox, oy, 0, 0, W - ox, H - oy, image, trans);
        KitDraw_GraphRect(0, 0, W - ox, H - oy, ox, oy, image, trans);
        KitDraw_GraphRect(0, oy, W - ox, 0, ox, H - oy, image, trans);
        KitDraw_GraphRect(ox, 0, 0, H - oy, W - ox, oy, image, trans);
        return;
    }
    // Offsets of 4..7 eighths are rounded up to one full pixel in the stored field before the
    // scaled draw.
    if (offX >= 4 && offX <= 7) offX = 8;
    if (offY >= 4 && offY <= 7) offY = 8;
    const int64_t offx = wrapped(offX, W), offy = wrapped(offY, H);
    const int ox = static_cast<int>(offx / 8), oy = static_cast<int>(offy / 8);
    const int64_t cx = g_Map.viewCenterX, cy = g_Map.viewCenterY, zz = static_cast<int64_t>(z) - 100;
    // Each edge is moved away from the view centre by zoom - 100 percent and then multiplied by
    // the screen scale, and Xo is where the image's seam lands. With zoom 100 and scale 2, zz is
    // 0, so X0 = 0, Xo = offx * 2 / 8 and XW = 2W.
    const int X0 = Map_ClampInt(-(zz * cx * s / 100));
    const int Xo = Map_ClampInt((ox - cx) * zz * s / 100 + offx * s / 8);
    const int XW = Map_ClampInt((W - cx) * zz * s / 100 + static_cast<int64_t>(W) * s);
    const int Y0 = Map_ClampInt(-(zz * cy * s / 100));
    const int Yo = Map_ClampInt((oy - cy) * zz * s / 100 + offy * s / 8);
    const int YH = Map_ClampInt((H - cy) * zz * s / 100 + static_cast<int64_t>(H) * s);
    struct Piece {
        int sx, sy, sw, sh, x1, y1, x2, y2;
    };
    // Each piece is a source rectangle and its target corners. In order they are the main part
    // right of and below the seam, the wrapped corner, the left strip and the top strip.
    const Piece pieces[4] = {
        {0, 0, W - ox, H - oy, Xo, Yo, XW, YH},
        {W - ox, H - oy, ox, oy, X0, Y0, Xo, Yo},
        {W - ox, 0, ox, H - oy, X0, Yo, Xo, YH},
        {0, H - oy, W - ox, oy, Xo, Y0, XW, Yo},
    };
    for (const Piece& p : pieces) {
        // A piece with no width or height (an offset of 0 on that axis) is skipped. Each derived
        // handle is deleted after its single draw.
        if (p.sw < 1 || p.sh < 1) continue;
        const int part = KitGraph_Derive(p.sx, p.sy, p.sw, p.sh, image);
        if (part < 0) continue;
        KitDraw_GraphStretched(p.x1, p.y1, p.x2, p.y2, part, trans);
        KitHandle_Delete(part);
    }
}
