// Commands 130 (transfer), 140 (sound), 151 (tone), 162 (transition), 281
// (scroll), 290 (effects) and the key commands 125 and 126, against recording
// stand-ins for the map, the sound manager, the picture effects and the masks.
#include <tuple>

#include "CmdTestWorld.h"
#include "gamedata/Database.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/InterpServices.h"
#include "picture/GameScreen.h"
#include "picture/ScreenTransition.h"
#include "shell/DebugText.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "writer/DatabaseWriter.h"

namespace {

// Collects each call the fake services receive, in call order, so a test can compare a whole
// sequence at once; view and haveView are what the fake scrollView hands back, and playFileAnswer
// is what soundPlayFile returns for any name but INITIALIZE.
struct Recorder {
    std::vector<std::tuple<int, int, int, bool>> moves;            // who, x, y, half tiles
    // startScroll fills the fourth slot with 0, so every expected tuple ends in 0.
    std::vector<std::tuple<int, int, int, int>> scrolls;           // dx, dy, speed, (unused)
    std::vector<std::pair<int, Cmd_CharacterEffect>> effects;
    std::vector<std::pair<int, int>> masked;                       // who, flag
    std::vector<std::vector<int32_t>> zooms;
    std::vector<std::vector<int32_t>> pictureEffects;
    std::vector<std::string> sound;                                // "play k e fade start ch" and the like
    std::vector<std::string> mask;
    int playFileAnswer = 5;
    Cmd_ScrollView view;
    bool haveView = true;
};
// The service lambdas capture nothing, so they reach the current test's recorder through this
// pointer; SetUp points it at rec and TearDown sets it back to null.
Recorder* g_rec = nullptr;

// Joins with single spaces and no leading space, e.g. {0, 3, 30} gives "0 3 30"; a bool argument
// becomes 0 or 1.
std::string Join(std::initializer_list<int64_t> v) {
    std::string s;
    for (int64_t x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

class CmdScreenTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        g_rec = &rec;
        // Each global the tests overwrite is copied here and put back in TearDown, so one test's
        // screen, input, system database and geometry do not carry into the next.
        savedScreen_ = g_Screen;
        savedInput_ = g_Input;
        savedSystemDb_ = g_SystemDB;
        savedTile_ = g_TileSize;
        savedW_ = g_ScreenWidth;
        savedH_ = g_ScreenHeight;
        savedScale_ = g_ScreenScale;
        // The scroll expectations below rest on these numbers: 16-pixel tiles on a 320 x 240
        // screen are 20 columns by 15 rows.
        g_TileSize = 16;
        g_ScreenWidth = 320;
        g_ScreenHeight = 240;
        g_ScreenScale = 1;
        Cmd_Services& c = g_CmdServices;
        c.moveCharacter = [](int who, int32_t x, int32_t y, bool half) { g_rec->moves.emplace_back(who, x, y, half); };
        // A fixed answer of 4, which the hero transfer test expects as transferDirection.
        c.heroDirection = [] { return 4; };
        c.startScroll = [](int32_t dx, int32_t dy, int32_t speed) { g_rec->scrolls.emplace_back(dx, dy, speed, 0); };
        c.scrollView = [](Cmd_ScrollView* v) {
            *v = g_rec->view;
            return g_rec->haveView;
        };
        c.characterEffect = [](int who, const Cmd_CharacterEffect& e) { g_rec->effects.emplace_back(who, e); };
        c.setCharacterMasked = [](int who, int flag) { g_rec->masked.emplace_back(who, flag); };
        c.startMapZoom = [](int32_t f, int32_t x, int32_t y, int32_t p) { g_rec->zooms.push_back({f, x, y, p}); };
        c.pictureEffectRange = [](int32_t a, int32_t b, int32_t k, int32_t v1, int32_t v2, int32_t v3, int32_t f) {
            g_rec->pictureEffects.push_back({a, b, k, v1, v2, v3, f});
        };
        c.soundPlay = [](int k, int e, int fade, int start, int ch) {
            g_rec->sound.push_back("play " + Join({k, e, fade, start, ch}));
        };
        c.soundPlayFile = [](int k, int fade, int loop, int vol, int pitch, int start, const std::string& name) {
            g_rec->sound.push_back("file " + Join({k, fade, loop, vol, pitch, start}) + " " + name);
            // INITIALIZE answers -10 and any other name answers playFileAnswer (5), which the
            // sound test then sees played as list entry 5.
            return name == "INITIALIZE" ? -10 : g_rec->playFileAnswer;
        };
        c.soundLoad = [](int k, int e) { g_rec->sound.push_back("load " + Join({k, e})); };
        c.soundRelease = [](int k, int e) { g_rec->sound.push_back("release " + Join({k, e})); };
        c.soundReleaseUnused = [](bool all) { g_rec->sound.push_back("unused " + Join({all})); };
        c.maskEnsureScreen = [] { g_rec->mask.push_back("ensure"); };
        c.maskRecordCommand = [](int32_t k, int32_t x, int32_t y, int32_t v, const std::string& n) {
            // The name is appended with no space before it, unlike the apply line.
            g_rec->mask.push_back("record " + Join({k, x, y, v}) + n);
        };
        c.maskApplyCommand = [](int32_t x, int32_t y, int32_t mode, int32_t centre, const std::string& n) {
            g_rec->mask.push_back("apply " + Join({x, y, mode, centre}) + " " + n);
        };
        c.maskClearAll = [] { g_rec->mask.push_back("clear"); };
        // Returns the text unchanged, so literals reach the commands exactly as written.
        c.expandCodes = [](const std::string& t, int, int, int, int, bool, const std::string&, const std::string&,
                           bool) { return t; };
    }
    // Globals are restored and g_rec cleared before the base TearDown, so nothing the base does
    // afterwards reaches this test's recorder.
    void TearDown() override {
        g_Screen = savedScreen_;
        g_Input = savedInput_;
        g_SystemDB = savedSystemDb_;
        g_TileSize = savedTile_;
        g_ScreenWidth = savedW_;
        g_ScreenHeight = savedH_;
        g_ScreenScale = savedScale_;
        g_rec = nullptr;
        CmdWorld::TearDown();
    }
    // One command on a fresh run of this event for one frame.
    void Run(EventCommand cmd, int eventId = 3) { RunScript({std::move(cmd)}, 1, eventId); }

    // Lives as long as the fixture; SetUp stores its address in g_rec.
    Recorder rec;

private:
    Game_Screen savedScreen_;
    Game_Input savedInput_;
    DataBase savedSystemDb_;
    int savedTile_ = 0, savedW_ = 0, savedH_ = 0, savedScale_ = 0;
};

// ---- 151 tone and flash ----

TEST_F(CmdScreenTest, ToneShortFormTakesPercentBytesAndDurationPlusOne) {
    g_Screen.tone[0] = 10;
    g_Screen.tone[1] = -20;
    g_Screen.tone[2] = 30;
    // Red 100 %, green 0 %, blue 200 %, 0 frames.
    Run(C(151, {100 | (0 << 8) | (200 << 16), 0}));
    // Each byte is a percent mapped by (p - 100) * 255 / 100: 100 gives 0, 0 gives -255 and 200
    // gives 255; toneStart takes the current tone, and a duration of 0 still gives 1 frame.
    EXPECT_EQ(g_Screen.toneTarget[0], 0);
    EXPECT_EQ(g_Screen.toneTarget[1], -255);
    EXPECT_EQ(g_Screen.toneTarget[2], 255);
    EXPECT_EQ(g_Screen.toneStart[1], -20);
    EXPECT_EQ(g_Screen.toneFrames, 1);
    // 50 % truncates toward zero: -127.5 -> -127.
    Run(C(151, {50 | (50 << 8) | (50 << 16), 9, 0, 0, 0}));  // five ints: long form, missing blue
    // Five ints select the long form, where ints 2 to 4 are the red, green and blue percents, so
    // red is 0 % here and gives -255; the 9 frames become 10.
    EXPECT_EQ(g_Screen.toneTarget[0], -255);
    EXPECT_EQ(g_Screen.toneFramesLeft, 10);
}

TEST_F(CmdScreenTest, ToneLongFormReadsVariablesAndFlashAddsTwoFiftyFive) {
    SetVar(1, 150);
    Run(C(151, {0, 4, V(1), 50, 100}));
    // Variable 1 (150) as red gives (150 - 100) * 255 / 100 = 127.5, cut to 127; green 50 gives
    // -127.5, cut toward zero to -127; blue 100 gives 0.
    EXPECT_EQ(g_Screen.toneTarget[0], 127);
    EXPECT_EQ(g_Screen.toneTarget[1], -127);
    EXPECT_EQ(g_Screen.toneTarget[2], 0);
    // Bit 24 makes the command a flash: each 100 % channel gives 0 + 255 = 255, and 7 frames
    // become 8.
    Run(C(151, {0x1000000 | 100 | (100 << 8) | (100 << 16), 7}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g_Screen.flashColor[c], 255);
    EXPECT_EQ(g_Screen.flashFrames, 8);
    EXPECT_EQ(g_Screen.flashFramesLeft, 8);
}

TEST_F(CmdScreenTest, ToneDurationIsClampedSoTheFrameCountIsNeverZero) {
    // Negative durations give 1 frame and large ones cap at 32767, so -1 and -5000 yield 1, while
    // 65535 and 2000000000 yield 32767.
    for (int32_t d : {-1, -5000, 65535, 2000000000}) {
        SetVar(2, d);
        Run(C(151, {100 | (100 << 8) | (100 << 16), V(2)}));
        EXPECT_GE(g_Screen.toneFrames, 1) << d;
        EXPECT_EQ(g_Screen.toneFrames, d < 0 ? 1 : 32767) << d;
        g_Screen.UpdateTone(1);  // must not divide by zero
    }
}

// ---- 162 transition ----

TEST_F(CmdScreenTest, TransitionIsACutWhileNothingDrawsTransitions) {
    // With transitionsDrawn left unset, command 162 starts nothing and the script reaches 121 in
    // the same frame.
    RunScript({C(162), C(121, {V(1), 5, 0, 0})});
    EXPECT_EQ(g_System.transitionRunning, 0);
    EXPECT_EQ(Var(1), 5);  // the command did not hold
}

TEST_F(CmdScreenTest, TransitionWaitsForTheRunningOneAndTakesOverTheNext) {
    g_CmdServices.transitionsDrawn = true;
    g_System.transitionRunning = 1;
    g_System.nextTransitionKind = 0;
    g_System.nextTransitionImage = 0;
    g_System.transitionTime = 30;
    // For three frames a transition is already running, so the command holds the script and
    // prepares nothing.
    RunScript({C(162), C(121, {V(1), 5, 0, 0})}, 3);
    EXPECT_EQ(Var(1), 0);  // still on the command
    EXPECT_EQ(g_System.transitionPrepared, 0);
    g_System.transitionRunning = 0;
    // Once the running transition has ended, one frame is enough for the command to start the next
    // one, copying transitionTime (30) into both timers and the running time, and for the script
    // to move on to 121.
    RunFrames(1);
    EXPECT_EQ(Var(1), 5);
    EXPECT_EQ(g_System.transitionRunning, 1);
    EXPECT_EQ(g_System.transitionPrepared, 0);
    EXPECT_EQ(g_System.transitionTimer, 30);
    EXPECT_EQ(g_System.transitionTimerNext, 30);
    EXPECT_EQ(g_System.runningTransitionKind, 0);
    EXPECT_EQ(g_System.runningTransitionTime, 30);
}

TEST_F(CmdScreenTest, PreparedTransitionStartsWithoutAnotherCapture) {
    g_CmdServices.transitionsDrawn = true;
    g_CmdServices.transitionPrepare = Transition_Prepare;
    g_CmdServices.transitionExecute = Transition_Execute;
    // Command 161 captures the screen and marks the transition prepared; 162 must then use that
    // capture instead of taking another.
    RunScript({C(161)}, 1);
    EXPECT_EQ(g_System.transitionPrepared, 1);
    const int captured = g_System.transitionScreen;
    g_System.transitionScreen = -7;  // a second capture would remake it
    Run(C(162));
    EXPECT_EQ(g_System.transitionScreen, -7);
    EXPECT_EQ(g_System.transitionRunning, 1);
    EXPECT_EQ(g_System.transitionPrepared, 0);
    g_System.transitionScreen = captured;
}

// ---- 281 scroll ----

TEST_F(CmdScreenTest, ScrollByDistanceInTilesOrPixels) {
    // Option bits: kind in the low nibble, speed from bit 4, 0x100 waits, 0x200 measures in
    // pixels.
    Run(C(281, {0x200 | (3 << 4), 3, -2}));  // pixels
    Run(C(281, {0 | (5 << 4), 3, -2}));      // tiles of 16 pixels
    ASSERT_EQ(rec.scrolls.size(), 2u);
    // Pixels are multiplied by 4, so 3 and -2 become 12 and -8; tiles are multiplied by 16 and
    // then 4, giving 192 and -128.
    EXPECT_EQ(rec.scrolls[0], std::make_tuple(12, -8, 3, 0));
    EXPECT_EQ(rec.scrolls[1], std::make_tuple(3 * 16 * 4, -2 * 16 * 4, 5, 0));
}

TEST_F(CmdScreenTest, ScrollWaitFlagHoldsTheScriptUntilTheScrollArrives) {
    bool pending = true;
    // The lambda in scrollPending cannot capture, so it reads the local flag through this static
    // pointer.
    static bool* s_pending;
    s_pending = &pending;
    g_InterpServices.scrollPending = [] { return *s_pending; };
    // For two frames with the scroll pending, the wait flag keeps the script from reaching 121.
    RunScript({C(281, {0x100, 1, 0}), C(121, {V(1), 7, 0, 0})}, 2);
    EXPECT_EQ(Var(1), 0);
    pending = false;
    RunFrames(1);
    EXPECT_EQ(Var(1), 7);
    // Cleared because the stored lambda reads a local that ends with this test.
    g_InterpServices.scrollPending = nullptr;
}

TEST_F(CmdScreenTest, ScrollBackToTheHeroClampsByTwentyByFifteenTiles) {
    // A 20 x 30 map that does not loop: x clamps to 0 whatever the hero's place.
    rec.view = {30, 40, 20, 30, false, false, 100, 200};
    // Kind 1 scrolls back to the hero at speed 4; startScroll receives the target less the view's
    // last two values (100, 200).
    Run(C(281, {1 | (4 << 4)}));
    ASSERT_EQ(rec.scrolls.size(), 1u);
    // y = 2 * ((40 + 1) * 16 - 240) = 832, within (30 - 15) * 16 * 4 = 960.
    EXPECT_EQ(rec.scrolls[0], std::make_tuple(0 - 100, 832 - 200, 4, 0));
    // A looping map is not clamped; the hero centre moves the view.
    g_Screen.heroCenterX = 8;
    rec.view = {30, 40, 20, 30, true, true, 0, 0};
    Run(C(281, {1}));
    // Traced: (30 + 1) * 16 = 496, less 320 and a further 16 with heroCenterX at 8, is 160,
    // doubled to 320, less the view's 0; a looping map skips the clamp.
    EXPECT_EQ(std::get<0>(rec.scrolls[1]), 2 * (31 * 16 - 320 - 16));
}

TEST_F(CmdScreenTest, ScrollLockAndUnlock) {
    // Kind 2 sets cameraHold and kind 3 clears it; kind 9 is unknown and starts no scroll.
    Run(C(281, {2}));
    EXPECT_EQ(g_Screen.cameraHold, 1);
    Run(C(281, {3}));
    EXPECT_EQ(g_Screen.cameraHold, 0);
    Run(C(281, {9}));
    EXPECT_TRUE(rec.scrolls.empty());
}

// ---- 290 effects ----

TEST_F(CmdScreenTest, CharacterFlashPacksClampedColour) {
    // Only event 4 exists on the fake map, so effects aimed at other event ids find no character.
    Fake_Events() = {FakeEvent{4}};
    Run(C(290, {1 | (0 << 4), 20, 4, 0, 150, -150, 0}));
    ASSERT_EQ(rec.effects.size(), 1u);
    EXPECT_EQ(rec.effects[0].first, 4);
    // Each channel is clamped to -100..100 and shifted by 100, then packed as red << 16 | green <<
    // 8 | blue: 150 gives 200, -150 gives 0 and 0 gives 100.
    EXPECT_EQ(rec.effects[0].second.colour, 200 * 65536 + 0 * 256 + 100);
    EXPECT_EQ(rec.effects[0].second.frames, 20);
}

TEST_F(CmdScreenTest, CharacterEffectsDecodeTheirValues) {
    Fake_Events() = {FakeEvent{4}};
    Run(C(290, {1 | (1 << 4), 0, 4, 0, 5, 6, 7}));   // shake: period at least 1
    Run(C(290, {1 | (8 << 4), 0, -2, 0, 9}));        // walk in place, clamped, the hero
    Run(C(290, {1 | (51 << 4), 0, -1, 0, 2}, 0, {"Over.png"}));  // this event (3): not on the map
    Run(C(290, {1 | (51 << 4), 0, -1, 0, 2}, 0, {"Over.png"}), 4);
    Run(C(290, {1 | (9 << 4), 0, 4}));               // no such kind
    Run(C(290, {1 | (0 << 4), 0, 99}));              // no such character
    // Three calls arrive: the run from event 3 finds no event 3 among the fakes, and kind 9 and
    // character 99 are dropped, so the image effect is the one from event 4.
    ASSERT_EQ(rec.effects.size(), 3u);
    const Cmd_CharacterEffect& shake = rec.effects[0].second;
    EXPECT_EQ(std::make_tuple(shake.kind, shake.value1, shake.value2, shake.value3, shake.frames),
              std::make_tuple(1, 5, 6, 7, 1));
    EXPECT_EQ(rec.effects[1].first, -2);
    // The walk-in-place value 9 is clamped to 1.
    EXPECT_EQ(rec.effects[1].second.value1, 1);
    EXPECT_EQ(rec.effects[2].first, 4);
    EXPECT_EQ(rec.effects[2].second.name, "Over.png");
    EXPECT_EQ(rec.effects[2].second.value1, 2);
}

TEST_F(CmdScreenTest, MapZoomOnlyForKindZeroWithAPercentOfAtLeastOne) {
    Run(C(290, {2, 30, 0, 0, 100, 50, 0}));
    Run(C(290, {2 | (1 << 4), 30, 0, 0, 100, 50, 200}));
    // Only kind 0 reaches startMapZoom; its last value of 0 is raised to 1, giving {30, 100, 50,
    // 1}.
    ASSERT_EQ(rec.zooms.size(), 1u);
    EXPECT_EQ(rec.zooms[0], (std::vector<int32_t>{30, 100, 50, 1}));
}

TEST_F(CmdScreenTest, PictureEffectOrdersTheRangeAndTracesWatchedPictures) {
    g_DebugWindowOpen = 1;
    g_PictureWatchList = {{2, 1}, {9, 1}, {40, 1}};
    g_DebugText.clear();
    Run(C(290, {0 | (3 << 4), 12, 10, 1, 4, 5, 6}));
    ASSERT_EQ(rec.pictureEffects.size(), 1u);
    // The range 10..1 is ordered to 1..10, followed by the kind (3), the three values and the
    // frames (12).
    EXPECT_EQ(rec.pictureEffects[0], (std::vector<int32_t>{1, 10, 3, 4, 5, 6, 12}));
    const std::string text = g_DebugText;
    // Watched pictures 2 and 9 lie in 1..10 and are traced; 40 lies outside, so it never appears
    // in the text.
    EXPECT_NE(text.find("# PictureWatch=> 2 <Effect>\r\n     -->["), std::string::npos) << text;
    EXPECT_NE(text.find("# PictureWatch=> 9 <Effect>"), std::string::npos);
    EXPECT_EQ(text.find("40"), std::string::npos);
}

TEST_F(CmdScreenTest, MaskKindsReachThePicturesTheMaskAndTheTiles) {
    Run(C(290, {3 | (0 << 4), 5, 0, 0, 1, 2, 3}));
    Run(C(290, {3 | (2 << 4), 5, 9, -4, 1, 2, 3}));
    // Sub-kind 0 covers the whole picture range, while sub-kind 2 orders 9 and -4 into -4..9; both
    // send kind 1002.
    EXPECT_EQ(rec.pictureEffects[0], (std::vector<int32_t>{-2147483647, 2147483646, 1002, 1, 2, 3, 5}));
    EXPECT_EQ(rec.pictureEffects[1], (std::vector<int32_t>{-4, 9, 1002, 1, 2, 3, 5}));
    Run(C(290, {3 | (4 << 4)}));
    Run(C(290, {3 | (6 << 4), 0, 0, 0, 10, 20, 1}, 0, {"Mask.png"}));
    // Sub-kind 4 clears, and sub-kind 6 makes three calls in order: ensure the screen, record,
    // then apply the named mask.
    EXPECT_EQ(rec.mask, (std::vector<std::string>{"clear", "ensure", "record -1 -1 -1 1", "apply 10 20 1 1 Mask.png"}));
    Run(C(290, {3 | (9 << 4)}));
    // Sub-kinds 9 and 10 set and clear mapMask.
    EXPECT_EQ(g_Screen.mapMask, 1);
    Run(C(290, {3 | (10 << 4)}));
    EXPECT_EQ(g_Screen.mapMask, 0);
}

TEST_F(CmdScreenTest, MaskFlagOnARangeOfCharacters) {
    Fake_Events() = {FakeEvent{0}, FakeEvent{3}, FakeEvent{5}, FakeEvent{6}};
    Run(C(290, {3 | (7 << 4), 0, 5, -2}), 3);
    // The hero, this event (3) and events 0..5 once each by id; no follower.
    EXPECT_EQ(rec.masked, (std::vector<std::pair<int, int>>{{-2, 1}, {3, 1}, {0, 1}, {3, 1}, {5, 1}}));
    rec.masked.clear();
    Run(C(290, {3 | (8 << 4), 0, -9, -4}));
    // A negative range is sent id by id without the fake event list, starting at -7, so -9 and -8
    // are skipped; sub-kind 8 sends flag 0.
    EXPECT_EQ(rec.masked, (std::vector<std::pair<int, int>>{{-7, 0}, {-6, 0}, {-5, 0}, {-4, 0}}));
}

// ---- 130 transfer ----

TEST_F(CmdScreenTest, HeroTransferInTilesOrHalfTilesWithTheHerosDirection) {
    RunScript({C(130, {-1, 3, 4, 7})});
    EXPECT_EQ(g_System.transferRequested, 1);
    // Positions are kept in half tiles, so tiles 3 and 4 become 6 and 8.
    EXPECT_EQ(std::make_tuple(g_System.transferMap, g_System.transferX, g_System.transferY), std::make_tuple(7, 6, 8));
    EXPECT_EQ(g_System.transferDirection, 4);
    g_System.transferRequested = 0;
    RunScript({C(130, {-1, 3, 4, -1, 1})});  // current map, half tiles
    // Map -1 means the current map, 1; with the half-tile flag, 3 and 4 are stored unchanged.
    EXPECT_EQ(std::make_tuple(g_System.transferMap, g_System.transferX, g_System.transferY), std::make_tuple(1, 3, 4));
}

TEST_F(CmdScreenTest, HeroTransferWaitsWhileAnotherIsPending) {
    g_System.transferRequested = 1;
    g_System.transferMap = 1;
    RunScript({C(130, {-1, 1, 1, 9}), C(121, {V(1), 5, 0, 0})}, 3);
    EXPECT_EQ(g_System.transferMap, 1);
    EXPECT_EQ(Var(1), 0);
    g_System.transferRequested = 0;
    RunFrames(1);
    // The new request lands on the first frame after the pending one clears.
    EXPECT_EQ(g_System.transferMap, 9);
    EXPECT_EQ(Var(1), 0);  // waits a frame after the request
}

TEST_F(CmdScreenTest, RegisteredPlaceReadsTheSystemDatabaseAndDoublesTheTiles) {
    g_SystemDB = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    // Eight types are made so that type 7, which the command reads, exists.
    for (int t = 0; t < 8; ++t) Writer_AddType(g_SystemDB, "T" + std::to_string(t), "NNN", 3);
    g_SystemDB.DB_WriteInt(7, 2, 0, 5);
    g_SystemDB.DB_WriteInt(7, 2, 1, 11);
    g_SystemDB.DB_WriteInt(7, 2, 2, V(4));  // fields are read as coded numbers too
    SetVar(4, 6);
    // -10001 reads entry 2 of type 7: map 5, x 11 and y from variable 4 (6), doubled into half
    // tiles 22 and 12.
    RunScript({C(130, {-10001, 2, 0, 0})});
    EXPECT_EQ(std::make_tuple(g_System.transferMap, g_System.transferX, g_System.transferY),
              std::make_tuple(5, 22, 12));
}

TEST_F(CmdScreenTest, CharacterMovesStayOnTheMap) {
    Fake_Events() = {FakeEvent{3}, FakeEvent{8}};
    Run(C(130, {-2, 4, 5, 9, 1}), 3);   // this event, half tiles
    SetVar(1, 8);
    Run(C(130, {V(1), 6, 7, 9}));       // event 8 through a variable
    SetVar(1, -5000);
    Run(C(130, {V(1), 6, 7, 9}));       // below -999: nothing
    SetVar(1, -2);
    Run(C(130, {V(1), 6, 7, 9}));       // -2 through a variable: the hero, on this map
    EXPECT_EQ(rec.moves, (std::vector<std::tuple<int, int, int, bool>>{{3, 4, 5, true}, {8, 6, 7, false}}));
    // The hero case through the variable calls no move service; it leaves a transfer request on
    // map 1.
    EXPECT_EQ(g_System.transferMap, 1);
    EXPECT_EQ(g_System.transferRequested, 1);
}

TEST_F(CmdScreenTest, TransferWithATransitionKind) {
    Run(C(130, {-1, 1, 1, 2, 2 << 4}));
    // Transition kind 2 in bits 4 and up is kept as transferTransition 1 and starts nothing while
    // transitions are not drawn.
    EXPECT_EQ(g_System.transferTransition, 1);
    EXPECT_EQ(g_System.transitionRunning, 0);  // nothing draws transitions here
    g_System.transferRequested = 0;
    g_System.transferTransition = 0;
    g_CmdServices.transitionsDrawn = true;
    g_System.transitionTime = 12;
    Run(C(130, {-1, 1, 1, 2, 1 << 4}));
    EXPECT_EQ(g_System.transferTransition, 0);
    // With transitions drawn, kind 1 starts one at once with transitionTime (12) as its timer and
    // leaves transferTransition at 0.
    EXPECT_EQ(g_System.transitionRunning, 1);
    EXPECT_EQ(g_System.transitionTimer, 12);
}

// ---- 140 sound ----

TEST_F(CmdScreenTest, SoundByListEntryVariableAndFileName) {
    SetVar(1, 9);
    RunScript({
        C(140, {0 | (0 << 4) | (3 << 8), 30}),                         // play BGM 3 with a fade
        C(140, {0 | (2 << 4) | (4 << 8), 0, 0, 0, 0, 0, 6}),            // SE 4 on channel 6
        C(140, {1 | (1 << 4) | (1 << 24), 0, V(1)}),                   // load BGS by variable
        C(140, {2 | (1 << 4) | (1 << 24), 0, -1}),                     // release -1: nothing
        C(140, {3}),
        C(140, {0 | (0 << 4) | (2 << 24), 10, 0, 500, 0, 0, 77}, 0, {"Music/a.ogg"}),
        C(140, {0 | (0 << 4) | (2 << 24)}, 0, {"INITIALIZE"}),
    });
    // The release of -1 records nothing; the file call's answer (5) is then played as list entry 5
    // with the same fade 10 and start 500, while INITIALIZE answers -10 and no play follows.
    EXPECT_EQ(rec.sound, (std::vector<std::string>{
                             "play 0 3 30 0 0", "play 2 4 0 0 6", "load 1 9", "unused 0",
                             "file 0 10 77 100 100 500 Music/a.ogg", "play 0 5 10 500 0",
                             "file 0 0 0 100 100 0 INITIALIZE"}));
}

// ---- 125 and 126 keys ----

TEST_F(CmdScreenTest, SimulatedKeysReachTheNextPoll) {
    g_Input = Game_Input();
    SetVar(1, 2000);
    RunScript({C(125, {0x01 | 0x10 | 0x80}), C(125, {1 << 28, 144}), C(125, {1 << 28, V(1)}),
               C(125, {(2 << 28) | 0x01 | 0x08, 30, 40}), C(125, {(2 << 28) | 0x10, -2})});
    // Buttons 0x01, 0x10 and 0x80 land on confirm, down and up, and cancel stays clear.
    EXPECT_EQ(g_Input.injectButtons[INPUT_CONFIRM], 1);
    EXPECT_EQ(g_Input.injectButtons[INPUT_DOWN], 1);
    EXPECT_EQ(g_Input.injectButtons[INPUT_UP], 1);
    EXPECT_EQ(g_Input.injectButtons[INPUT_CANCEL], 0);
    // Key group (bit 28): code 144 lands in slot 44, and 2000 from variable 1 clamps to 255.
    EXPECT_EQ(g_Input.injectKeys[44], 1);
    EXPECT_EQ(g_Input.injectKeys[255], 1);  // clamped
    EXPECT_EQ(g_Input.injectMouseButtons[INJECT_MOUSE_LEFT], 1);
    // Mouse group (2 << 28): 0x01 presses the left button, 0x08 sets the position from the next
    // two ints, and 0x10 sets the wheel to -2.
    EXPECT_EQ(std::make_pair(g_Input.injectMouseX, g_Input.injectMouseY), std::make_pair(30, 40));
    EXPECT_EQ(g_Input.injectWheelSet, 1);
    EXPECT_EQ(g_Input.injectWheel, -2);
}

TEST_F(CmdScreenTest, EnabledKeysByGroupAndDevice) {
    g_Input = Game_Input();
    std::fill(std::begin(g_Input.keyEnabled), std::end(g_Input.keyEnabled), 1);
    RunScript({C(126, {0x01 | 0x100}), C(126, {0x02 | 0x200}), C(126, {(1 << 28) | 0x100 | 0, 144}),
               C(126, {(1 << 28) | 0x100 | 2})});
    // 0x100 turns confirm off for the hero alone, while 0x200 turns cancel off for both the hero
    // and input.
    EXPECT_EQ(std::make_pair(g_Input.inputEnabled[INPUT_CONFIRM], g_Input.heroEnabled[INPUT_CONFIRM]),
              std::make_pair(uint8_t{1}, uint8_t{0}));
    EXPECT_EQ(std::make_pair(g_Input.inputEnabled[INPUT_CANCEL], g_Input.heroEnabled[INPUT_CANCEL]),
              std::make_pair(uint8_t{0}, uint8_t{0}));
    EXPECT_EQ(g_Input.keyEnabled[44], 0);
    EXPECT_EQ(g_Input.keyEnabled[45], 1);
    // Device 2 with 0x100 turns the pad off; the mouse is untouched.
    EXPECT_EQ(g_Input.padEnabled, 0);
    EXPECT_EQ(g_Input.mouseEnabled, 1);
    RunScript({C(126, {(1 << 28) | 0x100 | 0, -1}), C(126, {(1 << 28) | 3}), C(126, {0x03})});
    EXPECT_EQ(g_Input.keyEnabled[45], 1);
    // Without 0x100, device 3 turns the pad back on, and 0x03 turns the hero's confirm on again.
    EXPECT_EQ(g_Input.padEnabled, 1);
    EXPECT_EQ(g_Input.heroEnabled[INPUT_CONFIRM], 1);
    RunScript({C(126, {(1 << 28) | 0x100 | 0, -1})});
    EXPECT_EQ(g_Input.keyEnabled[0], 0);
    EXPECT_EQ(g_Input.keyEnabled[255], 0);
}

}  // namespace
