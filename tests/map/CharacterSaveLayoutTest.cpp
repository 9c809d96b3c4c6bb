// One character section against images built field by field from its layout
// table, at every version that added fields: two fields swapped in the
// writer or the reader, or a version mistaken, fails here.
#include "MapTestSupport.h"
#include "map/CharacterSave.h"
#include "support/HandSection.h"

namespace {

#define FIELD(member) HAND_FIELD(member)
using HandCharacter = HandSection<Game_Character>;

// A move route without commands: its six setting bytes in the stored order
// (1, 2, 3, 0, page flags, route flags) and a command count of 0.
template <class R>
void Route(HandCharacter& h, R route) {
    // The six setting bytes go down in their stored order, with setting0 fourth, so a writer or
    // reader that walks them in member order fails here. The route is chosen by the passed lambda,
    // so the same lines serve both routes.
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).setting1; });
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).setting2; });
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).setting3; });
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).setting0; });
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).pageFlags; });
    h.U8(0, [route](Game_Character& c) -> auto& { return route(c).routeFlags; });
    // The command count 0 goes straight into the image, so each empty route adds ten bytes: six
    // settings and four.
    h.image.I32(0);
}

// Builds the expected bytes and the expected values of `want` together at h's version. A counted
// list and a packed word have no helper, so their bytes go into h.image by hand. Lambdas pushed
// onto h.checks then compare them, getting the read character and a default-built fresh one.
void Layout(HandCharacter& h, Game_Character& want) {
    const int v = h.Version();
    h.I32(0, FIELD(id));
    h.I32(0, FIELD(x));
    h.I32(0, FIELD(y));
    h.I32(0, FIELD(height));
    h.U8(0, FIELD(erased));
    h.I32(0, FIELD(chipGraphic));
    h.Text(0, FIELD(graphicName), false, "CharaChip/walker.png");
    h.I16(0, FIELD(opacity));
    h.I16(0, FIELD(blendMode));
    h.I16(0, FIELD(direction));
    h.I16(0, FIELD(pattern));
    h.U8(0, FIELD(forcedRoute));
    h.U8(0, FIELD(passThrough));
    Route(h, [](Game_Character& c) -> MoveRoute& { return c.route; });
    Route(h, [](Game_Character& c) -> MoveRoute& { return c.savedRoute; });
    h.I16(0, FIELD(moveType));
    h.I16(0, FIELD(moveSpeed));
    h.I16(0, FIELD(moveFrequency));
    h.I16(0, FIELD(animSpeed));
    h.I16(0, FIELD(routeIndex));
    h.I16(0, FIELD(savedRouteIndex));
    h.U8(0, FIELD(directionFix));
    h.U8(0, FIELD(alwaysOnTop));
    h.U8(0, FIELD(turnedForRun));
    // A count of 2 and then both values, written at every version, so its check ignores v.
    want.reservedInts = {71, 72};
    h.image.I32(2);
    h.image.I32(71);
    h.image.I32(72);
    h.checks.push_back([](Game_Character& read, Game_Character&) {
        EXPECT_EQ(read.reservedInts, (std::vector<int32_t>{71, 72}));
    });
    h.U8(112, FIELD(walkAnimation));
    h.U8(112, FIELD(stepAnimation));
    h.I32(115, FIELD(blinkColour));
    h.I32(115, FIELD(blinkPeriod));
    h.I32(115, FIELD(blinkPhase));
    h.I32(115, FIELD(blinkKind));
    h.I32(120, FIELD(stepSize));
    h.I32(133, FIELD(fadeTarget));
    h.I32(133, FIELD(fadeTotal));
    h.I32(133, FIELD(fadeFrames));
    const std::vector<std::string> overlays = {"CharaChip/o1.png", "CharaChip/o2.png"};
    want.overlayNames = overlays;
    // From 138 the overlays are a 16-bit count and two names. An older image lacks them, and the
    // reader must then leave the fresh character's default.
    if (v >= 138) {
        h.image.I16(2);
        for (const std::string& name : overlays) h.PutText(name, false);
    }
    h.checks.push_back([v, overlays](Game_Character& read, Game_Character& fresh) {
        EXPECT_EQ(read.overlayNames, v >= 138 ? overlays : fresh.overlayNames);
    });
    h.I32(138, FIELD(patternOverride));
    h.U8(138, FIELD(masked));
    h.I32(138, FIELD(slideX));
    h.I32(138, FIELD(slideY));
    h.I32(139, FIELD(animateWhenStill));
    // Base pattern in the low half of one int32, page direction in the high.
    want.basePattern = 5;
    want.pageDirection = -4;
    // From 140 the two 16-bit halves, the base pattern first and the page direction second; before
    // that the check expects the defaults.
    if (v >= 140) {
        h.image.I16(5);
        h.image.I16(-4);
    }
    h.checks.push_back([v](Game_Character& read, Game_Character& fresh) {
        EXPECT_EQ(read.basePattern, v >= 140 ? 5 : fresh.basePattern);
        EXPECT_EQ(read.pageDirection, v >= 140 ? -4 : fresh.pageDirection);
    });
}

// Each version that adds fields, mostly with the one just before it, so both sides of a threshold
// are read: 114 must lack what 115 adds.
const int kVersions[] = {96, 111, 112, 114, 115, 119, 120, 132, 133, 137, 138, 139, 140};

class CharacterSaveLayoutTest : public MapTest {
protected:
    // Resets the global save version and write state, so a read at an old version does not carry
    // into the next test.
    void TearDown() override {
        g_SaveVersion = SAVE_FORMAT_VERSION;
        Save_BeginWrite(false);
        MapTest::TearDown();
    }
};

TEST_F(CharacterSaveLayoutTest, TheWriterLaysTheFieldsDownInTheTablesOrder) {
    Game_Character c;
    HandCharacter h(140, c);
    Layout(h, c);
    c.SetGraphic(c.graphicName);
    const std::vector<uint8_t> written = SaveSection([&] { c.WriteSave(); });
    // Sizes first, then only the first differing byte: one shifted field would otherwise report
    // every byte after it.
    ASSERT_EQ(written.size(), h.image.bytes.size());
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] != h.image.bytes[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
}

TEST_F(CharacterSaveLayoutTest, TheReaderTakesEachFieldFromTheVersionsThatHoldIt) {
    for (int version : kVersions) {
        SCOPED_TRACE(version);
        Game_Character want;
        HandCharacter h(version, want);
        Layout(h, want);
        Game_Character read, fresh;
        // Only `read` takes the image; `fresh` stays default-built for the checks of fields this
        // version lacks.
        ReadAs(h.image.bytes, version);
        ASSERT_TRUE(read.ReadSave());
        // No overrun and no byte left means the reader took exactly the bytes this version holds,
        // no more and no fewer.
        EXPECT_EQ(g_SaveOverrun, 0);
        EXPECT_EQ(Save_BytesLeft(), 0);
        for (auto& check : h.checks) check(read, fresh);
    }
}

}  // namespace
