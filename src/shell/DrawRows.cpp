/*
 * Build sorts the map events, followers and hero into buckets of screen rows, one row per tile
 * unit, in three classes (below, with and above the hero's layer), and resets the cursor cls, row
 * and item. Next then walks the buckets class by class and row by row, handing out one id per
 * call. While it walks the middle class, it also hands out an upper tile row after each row that
 * matches the start row's phase. The cursor persists between calls, so a walk runs from a Build to
 * DRAW_ID_END.
 */
#include "shell/DrawRows.h"

#include <algorithm>

void Game_DrawRows::Build(const DrawRowsInput& in) {
    tileSize_ = std::max(1, in.tileSize);
    unit_ = std::max(1, in.tileUnit);
    // sub is the number of bucket rows per tile, for example 32 / 4 = 8; the max keeps it at least
    // 1 when the unit exceeds the tile.
    sub_ = std::max(1, tileSize_ / unit_);
    screenHeight_ = in.screenHeight;
    visibleRows_ = screenHeight_ / tileSize_;
    mapHeight_ = in.mapHeight;
    loops_ = in.loopsVertically;
    zoomView_ = in.zoomView;
    zoom_ = std::max(1, in.zoomPercent);

    const int T = tileSize_, u = unit_, sub = sub_, H = screenHeight_, V = visibleRows_;
    cls = row = item = 0;
    offset = 0;
    int E = V + 2;
    // One wrap of the map in bucket rows: a 15-tile map with sub 8 gives R = 128, and each base y
    // is taken modulo R.
    int R = sub * (mapHeight_ + 1);
    if (in.zoomView && in.firstRow) {
        *in.firstRow = std::min(*in.firstRow, -1);
        // The view modes shift every bucket down by offset, so that characters above the map's top
        // keep a row: first row -1 with T 32 and u 4 gives offset 8.
        offset = std::max(0, -(*in.firstRow * T / u));
        E = std::max(E, (H * 100 / zoom_) / T + 200 / zoom_);
    }
    if (in.secondView && in.firstRow) {
        *in.firstRow = std::min(*in.firstRow, -1);
        offset = -(*in.firstRow * T / u);
        E = (H * 100 / zoom_) / T + 200 / zoom_;
    }
    if (mapHeight_ <= V) R += 2 * sub;
    R = std::max(R, 1);
    for (auto& c : rows) {
        for (auto& r : c) r.clear();  // keep each row's storage from frame to frame
        c.resize(static_cast<size_t>(std::max(0, R + offset + 1)));
    }
    // A character is bucketed only while its row is within its cell height plus E tiles: 32-pixel
    // cells, E = 17 and sub 8 allow rows up to 144.
    auto limit = [&](const DrawRowChar& ch) { return (ch.cellHeight / T + E) * sub; };
    auto classOf = [](const DrawRowChar& ch) { return ch.above ? 2 : ch.below ? 0 : 1; };

    for (size_t i = 0; i < in.events.size(); ++i) {
        const DrawRowChar& ev = in.events[i];
        // A negative base y leaves a negative remainder, so the event is dropped unless offset
        // lifts it to row 0 or more.
        const int r = (ev.baseY / u) % R;
        if (r + offset >= 0 && r <= limit(ev)) rows[classOf(ev)][r + offset].push_back(static_cast<int>(i));
    }
    const int heroClass = classOf(in.hero);
    auto heroRow = [&](const DrawRowChar& ch) { return std::max(0, ch.baseY / u) % R; };
    // Followers go in from the last one down to follower 0, and the hero goes in after them, so
    // the hero comes last within its row; follower f gets the id -11 - f.
    for (int f = static_cast<int>(in.followers.size()) - 1; f >= 0; --f) {
        const int r = heroRow(in.followers[f]);
        if (r <= limit(in.followers[f])) rows[heroClass][r + offset].push_back(DRAW_ID_FOLLOWER0 - f);
    }
    rows[heroClass][heroRow(in.hero) + offset].push_back(DRAW_ID_HERO);
}

int Game_DrawRows::Next(int y0) {
    const int T = tileSize_, u = unit_, sub = sub_, H = screenHeight_, V = visibleRows_;
    const int L = (zoomView_ ? std::max(V + 30, (H * 100 / zoom_) / T + 3000 / zoom_) : V + 30) * T / u;
    // phase is the bucket row after which a tile row is handed out: y0 12 with u 4 gives (8 - 3) %
    // 8 = 5.
    const int phase = (sub - (y0 / u) % sub) % sub;
    for (;;) {
        const int classRows = static_cast<int>(rows[cls].size());
        if (row >= std::min(classRows, L)) {
            if (cls >= 2) return DRAW_ID_END;
            ++cls;
            row = item = 0;
            continue;
        }
        const std::vector<int>& current = rows[cls][row];
        if (item < static_cast<int>(current.size())) return current[item++];
        const int finished = row;
        ++row;
        item = 0;
        if (cls == 1 && row <= std::min(classRows, L) && finished % sub == phase) {
            int t;
            if (y0 >= 0 && y0 < u)
                t = (finished - offset) / sub + (y0 - u) / T - 1;
            else if (finished < offset)
                t = (finished - offset) / sub + y0 / T - 1;
            else
                t = (finished - offset) / sub + (y0 - u) / T;
            if (loops_ && mapHeight_ > 0)
                while (t < 0) t += mapHeight_;
            // On a map that does not loop, a row above the top becomes -2 and is handed out as
            // -998.
            if (t <= -1) t = -2;
            return -(1000 + t);
        }
    }
}
