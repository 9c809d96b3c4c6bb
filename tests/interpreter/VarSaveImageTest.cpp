#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/TextEncoding.h"
#include "VarTestSupport.h"
#include "interpreter/VarSaveImage.h"
#include "save/SaveStream.h"
#include "writer/ByteWriter.h"

namespace {

using Sizes = std::array<int, VAR_SET_COUNT>;

Game_Variables Filled() {
    Game_Variables v(3, Sizes{4, 2});
    v.intSets[0] = {1, -2, 3, INT32_MIN};
    v.intSets[1] = {7, 8};
    v.mapSelf.resize(6);
    v.mapSelf[5] = {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    v.strings = {"", "ひらがな", std::string("a\x01\x02\x01" "b", 5)};
    v.commonSelfInts[2][99] = 42;
    v.commonSelfStrings[1][4] = "ce text";
    return v;
}

void ExpectSame(const Game_Variables& a, const Game_Variables& b) {
    EXPECT_EQ(a.mapSelf, b.mapSelf);
    EXPECT_EQ(a.intSets, b.intSets);
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.commonSelfInts, b.commonSelfInts);
    EXPECT_EQ(a.commonSelfStrings, b.commonSelfStrings);
}

bool Read(Game_Variables& v, const std::vector<uint8_t>& image, VarImageReadResult* r = nullptr,
          VarImageReadOptions opt = {}) {
    return Vars_ReadImage(v, image.data(), image.size(), 0, opt, r);
}

}  // namespace

TEST(VarSaveImage, RoundTripKeepsEveryListAndTheRandomState) {
    const Game_Variables saved = Filled();
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 123456, image);

    Game_Variables loaded(3, Sizes{});
    VarImageReadResult r;
    ASSERT_TRUE(Read(loaded, image, &r));
    EXPECT_EQ(r.randomState, 123456);
    EXPECT_EQ(r.end, image.size());
    ExpectSame(saved, loaded);
    // Maps never written stay as empty lists.
    EXPECT_EQ(loaded.mapSelf.size(), 6u);
    EXPECT_TRUE(loaded.mapSelf[4].empty());
}

TEST(VarSaveImage, EmptyStoreHoldsTenEmptySets) {
    Game_Variables v(0, Sizes{});
    std::vector<uint8_t> image;
    Vars_WriteImage(v, 1, image);
    ByteWriter w;
    w.I32(1).I32(0).I32(10);
    for (int i = 0; i < 10; ++i) w.I32(0);
    w.I32(0).I32(0).I32(0);
    EXPECT_EQ(image, w.Data());
}

TEST(VarSaveImage, SetsFollowThePresentGameWithoutShrinking) {
    Game_Variables saved(0, Sizes{100});
    saved.intSets[0][99] = 5;
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 1, image);

    Game_Variables bigger(0, Sizes{200});
    bigger.intSets[0][150] = 9;  // stale values past the saved part are cleared
    ASSERT_TRUE(Read(bigger, image));
    ASSERT_EQ(bigger.intSets[0].size(), 200u);
    EXPECT_EQ(bigger.intSets[0][99], 5);
    EXPECT_EQ(bigger.intSets[0][150], 0);

    Game_Variables smaller(0, Sizes{50});
    ASSERT_TRUE(Read(smaller, image));
    EXPECT_EQ(smaller.intSets[0].size(), 100u);
    EXPECT_EQ(smaller.intSets.size(), 10u);
}

TEST(VarSaveImage, CommonEventListsCoverTheEventsLoadedNow) {
    Game_Variables saved(3, Sizes{});
    saved.commonSelfInts[2][0] = 4;
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 1, image);

    Game_Variables now(5, Sizes{});
    ASSERT_TRUE(Read(now, image));
    ASSERT_EQ(now.commonSelfInts.size(), 5u);
    ASSERT_EQ(now.commonSelfStrings.size(), 5u);
    EXPECT_EQ(now.commonSelfInts[2][0], 4);
    EXPECT_EQ(now.commonSelfInts[4], std::vector<int32_t>(100, 0));
    EXPECT_EQ(now.commonSelfStrings[3], std::vector<std::string>(5));

    Game_Variables fewer(1, Sizes{});
    ASSERT_TRUE(Read(fewer, image));
    EXPECT_EQ(fewer.commonSelfInts.size(), 3u);
}

// A game whose ".common" files placed common events past index 9,999, up to
// the last entry the common-event list may hold: each event reaches its own
// self variables through the running event's codes, so every list is saved
// and reads back as it was.
TEST(VarSaveImage, EveryCommonEventListUpToTheListsBoundReadsBackAsSaved) {
    Game_Variables saved(CE_MAX_ENTRIES, Sizes{});
    saved.commonSelfInts[9999][3] = 41;
    saved.commonSelfStrings[9999][1] = "last";
    saved.commonSelfInts[10000][0] = 5;
    saved.commonSelfStrings[10000][4] = "past";
    saved.commonSelfInts[99999][99] = -7;
    saved.commonSelfStrings[99999][0] = "end";
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 1, image);
    // A new run has loaded CommonEvent.dat alone: the lists of the events its
    // ".common" files will place again are kept for them.
    Game_Variables loaded(10, Sizes{});
    VarImageReadResult r;
    ASSERT_TRUE(Read(loaded, image, &r));
    EXPECT_EQ(r.end, image.size());
    ASSERT_EQ(loaded.commonSelfInts.size(), 100000u);
    ASSERT_EQ(loaded.commonSelfStrings.size(), 100000u);
    EXPECT_EQ(loaded.commonSelfInts[9999][3], 41);
    EXPECT_EQ(loaded.commonSelfStrings[9999][1], "last");
    EXPECT_EQ(loaded.commonSelfInts[10000][0], 5);
    EXPECT_EQ(loaded.commonSelfStrings[10000][4], "past");
    EXPECT_EQ(loaded.commonSelfInts[99999][99], -7);
    EXPECT_EQ(loaded.commonSelfStrings[99999][0], "end");
}

// The list counts of a save: as many as the common-event list may hold read,
// one more is refused as damaged (not as an overrun: the bytes are there).
TEST(VarSaveImage, CommonEventListCountsPastTheListsBoundAreRefused) {
    struct Case {
        const char* name;
        int32_t ints, texts;
        bool ok;
    };
    const Case cases[] = {
        {"both at the bound", 100000, 100000, true},
        {"int lists past it", 100001, 0, false},
        {"text lists past it", 0, 100001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.I32(1).I32(0).I32(0).I32(0);  // random state, no maps, no sets, no strings
        w.I32(c.ints).Bytes(std::string(static_cast<size_t>(c.ints), '\0'));    // lists of no ints
        w.I32(c.texts).Bytes(std::string(static_cast<size_t>(c.texts), '\0'));  // lists of no texts
        Game_Variables v(0, Sizes{});
        VarImageReadResult r;
        EXPECT_EQ(Read(v, w.Data(), &r), c.ok);
        EXPECT_FALSE(r.overrun);
        if (c.ok) {
            EXPECT_EQ(v.commonSelfInts.size(), 100000u);
        }
    }
}

TEST(VarSaveImage, SetCountLimitAndSetsPastTheTenth) {
    for (int count : {9999, 10000, 11, -1}) {
        SCOPED_TRACE(count);
        ByteWriter w;
        w.I32(1).I32(0).I32(count);
        for (int i = 0; i < std::max(count, 0); ++i) w.I32(count == 11 && i == 10 ? 1 : 0);
        if (count == 11) w.I32(77);  // the one entry of set 10, read and dropped
        w.I32(0).I32(0).I32(0);
        Game_Variables v(0, Sizes{});
        VarImageReadResult r;
        const bool ok = Read(v, w.Data(), &r);
        EXPECT_EQ(ok, count == 9999 || count == 11);
        EXPECT_FALSE(r.overrun);
        EXPECT_EQ(v.intSets.size(), 10u);
    }
}

TEST(VarSaveImage, EveryTruncationFailsWithoutTouchingTheStore) {
    const Game_Variables saved = Filled();
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 99, image);
    Game_Variables live(2, Sizes{3});
    live.intSets[0] = {11, 12, 13};
    live.strings = {"keep"};
    const Game_Variables before = live;
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> shortImage(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        VarImageReadResult r;
        ASSERT_FALSE(Read(live, shortImage, &r));
        EXPECT_TRUE(r.overrun);
        ExpectSame(live, before);
    }
}

TEST(VarSaveImage, HugeCountsFailBeforeAllocating) {
    const int32_t huge = 0x7FFFFFF0;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"maps", ByteWriter().I32(1).I32(huge).Take()});
    cases.push_back({"events", ByteWriter().I32(1).I32(1).I32(huge).Take()});
    cases.push_back({"set size", ByteWriter().I32(1).I32(0).I32(1).I32(huge).Take()});
    cases.push_back({"strings", ByteWriter().I32(1).I32(0).I32(0).I32(huge).Take()});
    cases.push_back({"text", ByteWriter().I32(1).I32(0).I32(0).I32(1).I32(huge).Take()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game_Variables v(0, Sizes{});
        VarImageReadResult r;
        EXPECT_FALSE(Read(v, c.bytes, &r));
        EXPECT_TRUE(r.overrun);
    }
    // Negative counts and too many common-event lists fail without an overrun.
    for (auto bytes : {ByteWriter().I32(1).I32(-1).Take(),
                       ByteWriter().I32(1).I32(0).I32(0).I32(0).I32(CE_MAX_ENTRIES + 1).Take()}) {
        Game_Variables v(0, Sizes{});
        VarImageReadResult r;
        EXPECT_FALSE(Read(v, bytes, &r));
        EXPECT_FALSE(r.overrun);
    }
}

TEST(VarSaveImage, LongTextsAndOlderVersions) {
    Game_Variables saved(0, Sizes{});
    saved.strings = {std::string(40000, 'x')};
    std::vector<uint8_t> image;
    Vars_WriteImage(saved, 1, image);
    Game_Variables loaded(0, Sizes{});
    ASSERT_TRUE(Read(loaded, image));
    EXPECT_EQ(loaded.strings, saved.strings);

    // Before version 111 text counts are 16 bits; before 125 the legacy code
    // upgrade applies; a non-UTF-8 save is converted from the game's code page.
    ByteWriter w(false, "jpn_jpn.932");
    const std::string sjis = w.Encode("日本");
    w.I32(1).I32(0).I32(0).I32(1).I16(static_cast<int16_t>(sjis.size() + 1)).Bytes(sjis).U8(0).I32(0).I32(0);
    VarImageReadOptions opt;
    opt.saveVersion = 110;
    opt.stringsUtf8 = false;
    opt.locale = "jpn_jpn.932";
    Game_Variables old(0, Sizes{});
    ASSERT_TRUE(Vars_ReadImage(old, w.Data().data(), w.Size(), 0, opt, nullptr));
    EXPECT_EQ(old.strings, std::vector<std::string>{"日本"});
}

TEST(VarSaveStream, SectionGoesThroughTheSaveStream) {
    VarServicesScope scope;
    Game_Variables saved = Filled();
    Var_Random(2, 4242);
    Save_BeginWrite(false);
    Save_WriteInt(7);  // the section follows whatever came before
    ASSERT_TRUE(saved.WriteSave());
    const int32_t afterSave = static_cast<int32_t>(Var_Random(0));
    std::vector<uint8_t> image(g_SaveBuffer.begin(), g_SaveBuffer.begin() + g_SavePos);
    image.push_back(0xEE);  // the next section's first byte

    Var_Random(2, 1);
    Save_BeginRead(image);
    EXPECT_EQ(Save_ReadInt(), 7);
    Game_Variables snapshot(3, Sizes{});
    ASSERT_TRUE(snapshot.ReadSave(false));
    ExpectSame(saved, snapshot);
    EXPECT_EQ(Var_Random(1), 1u);  // a snapshot leaves the generator alone
    EXPECT_EQ(Save_ReadByte(), 0xEE);

    Save_BeginRead(image);
    Save_ReadInt();
    Game_Variables live(3, Sizes{});
    ASSERT_TRUE(live.ReadSave(true));
    EXPECT_EQ(static_cast<int32_t>(Var_Random(0)), afterSave);  // draws continue as after saving

    image.resize(image.size() / 2);
    Save_BeginRead(image);
    Save_ReadInt();
    Game_Variables cut(3, Sizes{});
    EXPECT_FALSE(cut.ReadSave(true));
    EXPECT_EQ(g_SaveOverrun, 1);
}
