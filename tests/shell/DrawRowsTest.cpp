#include <gtest/gtest.h>

#include "shell/DrawRows.h"

namespace {
DrawRowsInput Input(int mapHeight) {
    DrawRowsInput in;  // tile 32, unit 4: 8 rows a tile; 480 high: 15 visible tile rows
    in.mapHeight = mapHeight;
    in.followers.resize(5);
    return in;
}

// Where an id landed: (class, row), or (-1, -1).
std::pair<int, int> Find(const Game_DrawRows& d, int id) {
    for (int c = 0; c < 3; ++c)
        for (size_t r = 0; r < d.rows[c].size(); ++r)
            for (int v : d.rows[c][r])
                if (v == id) return {c, static_cast<int>(r)};
    return {-1, -1};
}
}  // namespace

TEST(DrawRows, BucketsByRowAndClass) {
    DrawRowsInput in = Input(20);  // R = 8 x 21 = 168 rows; events kept up to (1 + 17) x 8 = 144
    in.events = {{100, false, false, 32}, {1000, true, false, 32}, {1300, false, false, 32},
                 {200, false, true, 32},  {-40, false, false, 32}, {1400, false, false, 96}};
    in.hero = {2000, false, false, 32};
    for (auto& f : in.followers) f = {2000, false, false, 32};
    in.followers[0] = {60, false, false, 32};
    Game_DrawRows d;
    d.Build(in);
    ASSERT_EQ(d.rows[1].size(), 169u);
    struct Case {
        int id, cls, row;
    };
    const Case cases[] = {
        {0, 1, 25},    // plain event: row 100 / 4
        {1, 0, 82},    // below the hero's layer: 250 mod 168
        {2, -1, -1},   // row 157 lies past the visible rows
        {3, 2, 50},    // above it
        {4, -1, -1},   // above the map
        {5, 1, 182 - 168},  // a taller graphic is kept further down: 350 mod 168
        {DRAW_ID_HERO, 1, 164},  // the hero is drawn even outside the rows
        {DRAW_ID_FOLLOWER0, 1, 15},
        {DRAW_ID_FOLLOWER0 - 1, -1, -1},  // followers outside the rows are not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Find(d, c.id), std::make_pair(c.cls, c.row));
    }
    // Followers go in from follower 4 down, then the hero.
    const std::vector<int> crowd = {-15, -14, -13, -12, -11, -10};
    in.hero = {0, true, false, 32};
    for (auto& f : in.followers) f = {0, false, false, 32};
    d.Build(in);
    EXPECT_EQ(d.rows[0][0], crowd);
}

TEST(DrawRows, ShortMapsGetTwoExtraTilesOfRows) {
    Game_DrawRows d;
    d.Build(Input(15));
    EXPECT_EQ(d.rows[0].size(), static_cast<size_t>(8 * 16 + 16 + 1));
    d.Build(Input(16));
    EXPECT_EQ(d.rows[0].size(), static_cast<size_t>(8 * 17 + 1));
}

TEST(DrawRows, UpperTileRowsFollowTheMiddleClass) {
    struct Case {
        const char* name;
        bool loops;
        int y0;
        std::vector<int> head;
        int lastTile;
    };
    const Case cases[] = {
        {"top of the map", false, 0, {0, -998, 1, -1000, -1001}, -1020},
        {"looping map", true, 0, {0, -1019, 1, -1000, -1001}, -1020},
        {"scrolled by a tile", false, 32, {0, -1000, 1, -1001, -1002}, -1021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRowsInput in = Input(20);
        in.loopsVertically = c.loops;
        in.events = {{12, true, false, 32}, {20, false, false, 32}};  // class 0 row 3, class 1 row 5
        in.hero = {-100, false, true, 32};  // class 2, row 0
        for (auto& f : in.followers) f = {600, false, true, 32};  // row 150: past the rows, not drawn
        Game_DrawRows d;
        d.Build(in);
        std::vector<int> order;
        for (int id = d.Next(c.y0); id != DRAW_ID_END; id = d.Next(c.y0)) {
            order.push_back(id);
            ASSERT_LT(order.size(), 1000u);
        }
        ASSERT_GE(order.size(), c.head.size() + 2);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + c.head.size()), c.head);
        EXPECT_EQ(order[order.size() - 2], c.lastTile);
        EXPECT_EQ(order.back(), DRAW_ID_HERO);
    }
}
