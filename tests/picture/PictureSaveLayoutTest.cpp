// One picture record against images built field by field from its layout
// table, at every version that added fields: two fields swapped in the
// writer or the reader, or a version mistaken, fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/GamePicture.h"
#include "save/SaveStream.h"
#include "shell/GameSystem.h"
#include "support/HandSection.h"

namespace {

// Shorthand for naming a record member in the layout table below.
#define FIELD(member) HAND_FIELD(member)
using HandPicture = HandSection<Game_Picture>;

// Adds each listed int32 member as its own field, present from version from onward, in the order
// of the list; that order is the order in the image, so swapping two members here must match the
// same swap in the writer and the reader.
void Group(HandPicture& h, int from, std::initializer_list<int32_t Game_Picture::*> members) {
    // m is captured by value, so each accessor keeps its own member pointer after the loop moves
    // on.
    for (auto m : members) h.I32(from, [m](Game_Picture& p) -> int32_t& { return p.*m; });
}

// The record's layout table, field by field. The picture is a plain image
// picture that stays in the list (not removed, not a capture).
void Layout(HandPicture& h) {
    // A first argument of 0 marks a field that every version holds; a later number is the version
    // that added it, and the image built for an older version leaves that field out.
    h.I32(0, FIELD(number));
    h.U8(0, FIELD(erasing));
    // The trailing value pins what the image carries, so the picture stays one the reader keeps:
    // removed 0 here, isText 0 and isWindow 0 next, matching the reader test's check of
    // read.removed.
    h.U8(0, FIELD(removed), 0);
    h.I16(0, FIELD(targetAnchor));
    h.U8(0, FIELD(isText), 0);
    h.U8(0, FIELD(isWindow), 0);
    h.Text(0, FIELD(source), false, "Picture/a.png");
    h.I32(0, FIELD(targetX));
    h.I32(0, FIELD(targetY));
    Group(h, 0, {&Game_Picture::columns, &Game_Picture::rows, &Game_Picture::targetPattern,
                 &Game_Picture::targetOpacity, &Game_Picture::targetBlend, &Game_Picture::framesLeft,
                 &Game_Picture::framesTotal});
    h.I32(0, FIELD(targetZoomX));
    h.I32(0, FIELD(targetZoomY));
    h.I32(0, FIELD(targetAngle));
    // Three channels of the target tone, then three of the start tone, each its own int32 field.
    for (int c = 0; c < 3; ++c) h.I32(0, [c](Game_Picture& p) -> int32_t& { return p.targetTone[c]; });
    for (int c = 0; c < 3; ++c) h.I32(0, [c](Game_Picture& p) -> int32_t& { return p.startTone[c]; });
    // Effects 1, 2 and 4 came in version 105: 4, 6 and 8 int32s, 18 in all.
    Group(h, 105, {&Game_Picture::fx1TargetColour, &Game_Picture::fx1StartColour, &Game_Picture::fx1FramesLeft,
                   &Game_Picture::fx1FramesTotal});
    Group(h, 105, {&Game_Picture::fx2TargetA, &Game_Picture::fx2TargetB, &Game_Picture::fx2StartA,
                   &Game_Picture::fx2StartB, &Game_Picture::fx2FramesLeft, &Game_Picture::fx2FramesTotal});
    Group(h, 105, {&Game_Picture::fx4TargetA, &Game_Picture::fx4StartA, &Game_Picture::fx4TargetB,
                   &Game_Picture::fx4StartB, &Game_Picture::fx4FramesLeft, &Game_Picture::fx4FramesTotal,
                   &Game_Picture::fx4TargetC, &Game_Picture::fx4StartC});
    h.U8(107, FIELD(followsMap));
    h.U8(114, FIELD(windowPieceMode));
    h.U8(114, FIELD(freeTransform));
    // Four corner X values, then four corner Y values, all from version 114.
    for (int c = 0; c < 4; ++c) h.I32(114, [c](Game_Picture& p) -> auto& { return p.targetCornerX[c]; });
    for (int c = 0; c < 4; ++c) h.I32(114, [c](Game_Picture& p) -> auto& { return p.targetCornerY[c]; });
    Group(h, 115, {&Game_Picture::fx5Colour, &Game_Picture::fx5Frames, &Game_Picture::fx5Phase,
                   &Game_Picture::fx5Variant});
    Group(h, 116, {&Game_Picture::fx7A, &Game_Picture::fx7B, &Game_Picture::fx7Period, &Game_Picture::fx7Frames,
                   &Game_Picture::fx7C});
    Group(h, 117, {&Game_Picture::fx8A, &Game_Picture::fx8B, &Game_Picture::fx8FramesLeft,
                   &Game_Picture::fx8FramesTotal, &Game_Picture::fx8Variant, &Game_Picture::fx8Cell});
    // Only indexes 1 to 3 of each origin are in the record. Though held at every version, they sit
    // after the 115 to 117 groups, so at version 114 they follow the corners directly.
    for (int i = 1; i < 4; ++i) h.I32(0, [i](Game_Picture& p) -> int32_t& { return p.showOrigin[i]; });
    for (int i = 1; i < 4; ++i) h.I32(0, [i](Game_Picture& p) -> int32_t& { return p.moveOrigin[i]; });
    Group(h, 118, {&Game_Picture::shape, &Game_Picture::shapeParam, &Game_Picture::shapeFilled});
    Group(h, 129, {&Game_Picture::fx11TargetA, &Game_Picture::fx11StartA, &Game_Picture::fx11TargetB,
                   &Game_Picture::fx11StartB, &Game_Picture::fx11FramesTotal, &Game_Picture::fx11FramesLeft});
    Group(h, 129, {&Game_Picture::fx12TargetA, &Game_Picture::fx12StartA, &Game_Picture::fx12TargetB,
                   &Game_Picture::fx12StartB, &Game_Picture::fx12FramesTotal, &Game_Picture::fx12FramesLeft});
    Group(h, 129, {&Game_Picture::fx13Target, &Game_Picture::fx13Start, &Game_Picture::fx13FramesTotal,
                   &Game_Picture::fx13FramesLeft});
    Group(h, 129, {&Game_Picture::nearestSampling});
    Group(h, 129, {&Game_Picture::fx14Target, &Game_Picture::fx14Start, &Game_Picture::fx14FramesTotal,
                   &Game_Picture::fx14FramesLeft});
    Group(h, 135, {&Game_Picture::moviePosition, &Game_Picture::moviePlaying, &Game_Picture::movieLoop,
                   &Game_Picture::movieVolume, &Game_Picture::movieRate});
    // Filters: one entry of two values.
    const std::vector<std::vector<int32_t>> filters = {{21, 22}};
    // The filter list is checked apart from the field table: from version 137 it must read back as
    // the one entry written below, and before that it must keep the fresh picture's value. The
    // version is captured here, when the check is registered.
    h.checks.push_back([filters, version = h.Version()](Game_Picture& read, Game_Picture& fresh) {
        EXPECT_EQ(read.filters, version >= 137 ? filters : fresh.filters);
    });
    // The filters are appended by hand as the four int32s 1, 2, 21 and 22 for the entry {21, 22};
    // the writer test sets the same list on its picture.
    if (h.Version() >= 137) {
        h.image.I32(1);
        h.image.I32(2);
        h.image.I32(21);
        h.image.I32(22);
    }
    Group(h, 137, {&Game_Picture::maskMode});
    // captureKind -1 keeps the picture from being taken for a capture, which the reader would
    // drop.
    h.I32(137, FIELD(captureKind), -1);
    Group(h, 137, {&Game_Picture::cutOn, &Game_Picture::cutX, &Game_Picture::cutWidth, &Game_Picture::cutY,
                   &Game_Picture::cutHeight});
}

// Each version that adds fields comes with the one just before it (104 and 105, 136 and 137, and
// so on), plus 100 and 140, so a field read one version early or late shifts every field after it
// and fails.
const int kVersions[] = {100, 104, 105, 106, 107, 113, 114, 115, 116, 117, 118, 128, 129, 134, 135, 136, 137, 140};

class PictureSaveLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_System = Game_System();
        g_SaveStringsUtf8 = 1;
    }
    // ReadAs runs the reader at older versions; the global version goes back to the current format
    // so later tests write and read at that one.
    void TearDown() override { g_SaveVersion = SAVE_FORMAT_VERSION; }
};

// HandPicture fills p with the values it lays into the image, so writing p must give the
// version-140 image byte for byte; the filters are set by hand because Layout puts them only in
// the image.
TEST_F(PictureSaveLayoutTest, TheWriterLaysTheFieldsDownInTheTablesOrder) {
    Game_Picture p;
    HandPicture h(140, p);
    Layout(h);
    p.filters = {{21, 22}};
    const std::vector<uint8_t> written = SaveSection([&] { p.WriteSave(); });
    // Equal sizes first, so the byte loop cannot index past the hand-built image.
    ASSERT_EQ(written.size(), h.image.bytes.size());
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] != h.image.bytes[i]) {
            // Only the first difference is reported: it points at the field where the two orders
            // part, and the bytes after it differ too.
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
}

// Each version's image must read with success, no overrun and no bytes left, which shows the
// reader took exactly that version's fields.
TEST_F(PictureSaveLayoutTest, TheReaderTakesEachFieldFromTheVersionsThatHoldIt) {
    for (int version : kVersions) {
        SCOPED_TRACE(version);
        Game_Picture want;
        HandPicture h(version, want);
        Layout(h);
        Game_Picture read, fresh;
        ReadAs(h.image.bytes, version);
        ASSERT_TRUE(read.ReadSave(false));
        EXPECT_EQ(g_SaveOverrun, 0);
        EXPECT_EQ(Save_BytesLeft(), 0);
        // Each check compares one field of read with the value written, or with fresh where the
        // version does not hold it.
        for (auto& check : h.checks) check(read, fresh);
        EXPECT_EQ(read.removed, 0);
    }
}

}  // namespace
