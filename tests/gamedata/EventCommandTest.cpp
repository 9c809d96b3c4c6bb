/*
 * Tests how event commands and their move routes are read and written. Bytes made by the writer,
 * or written out by hand, are loaded into the shared data reader and read back field by field.
 * Damaged or cut input must make a read fail and leave the reader or the save stream marked. Move
 * routes also round-trip through the save stream, where a text is capped and an out-of-range
 * command count is refused before the list changes. Last, the comparison operators used by
 * conditions are checked case by case.
 */
#include <gtest/gtest.h>

#include "gamedata/DataReader.h"
#include "gamedata/EventCommand.h"
#include "save/SaveStream.h"
#include "support/SaveImage.h"
#include "writer/ByteWriter.h"
#include "writer/EventWriter.h"

namespace {

// Every test that reads bytes goes through here, so the global reader starts over on exactly these
// bytes and takes its strings as UTF-8.
void Load(const std::vector<uint8_t>& bytes) {
    g_DataReader.Reset(bytes);
    g_DataReader.SetStringsUtf8(true);
}

// The four settings get four different values, so a read or write that swaps two of them shows up.
// The second command carries a negative argument, one above 65535 and a text.
MoveRoute SampleRoute() {
    MoveRoute r;
    r.setting0 = 6;
    r.setting1 = 9;
    r.setting2 = 8;
    r.setting3 = 7;
    r.pageFlags = 0x21;
    r.routeFlags = 5;
    r.commands.push_back(MoveCommand{3, {}, ""});
    r.commands.push_back(MoveCommand{201, {1, -2, 300000}, "se.ogg"});
    return r;
}

void ExpectSameRoute(const MoveRoute& a, const MoveRoute& b) {
    EXPECT_EQ(a.setting0, b.setting0);
    EXPECT_EQ(a.setting1, b.setting1);
    EXPECT_EQ(a.setting2, b.setting2);
    EXPECT_EQ(a.setting3, b.setting3);
    EXPECT_EQ(a.pageFlags, b.pageFlags);
    EXPECT_EQ(a.routeFlags, b.routeFlags);
    ASSERT_EQ(a.commands.size(), b.commands.size());
    for (size_t i = 0; i < a.commands.size(); ++i) {
        EXPECT_EQ(a.commands[i].code, b.commands[i].code);
        EXPECT_EQ(a.commands[i].args, b.commands[i].args);
        EXPECT_EQ(a.commands[i].text, b.commands[i].text);
    }
}

// A default command holds one integer argument, 0, so even an empty command has a code to read.
TEST(EventCommand, DefaultsAreTheRecordDefaults) {
    EventCommand c;
    EXPECT_EQ(c.intArgs, std::vector<int32_t>{0});
    MoveRoute r;
    EXPECT_EQ(r.setting0, 0);
    EXPECT_EQ(r.setting1, 3);
    EXPECT_EQ(r.setting3, 3);
    EXPECT_EQ(r.pageFlags, 3);
    EXPECT_EQ(r.routeFlags, 2);
}

TEST(EventCommand, RouteSettingsAreStoredInTheOrder1230) {
    // Hand-written: settings bytes 9, 8, 7, 6, flags 1 and 2, one move command
    // (code 5, one argument 7, text "a" with its NUL).
    const std::vector<uint8_t> bytes = {9, 8, 7, 6, 1, 2, 1, 0, 0, 0, 5, 1, 7, 0, 0, 0, 2, 'a', 0};
    Load(bytes);
    MoveRoute r;
    // false selects the data-file layout; the save-stream layout is read with true further down.
    ASSERT_TRUE(r.Read(false));
    EXPECT_EQ(r.setting1, 9);
    EXPECT_EQ(r.setting2, 8);
    EXPECT_EQ(r.setting3, 7);
    EXPECT_EQ(r.setting0, 6);
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.commands[0].args, std::vector<int32_t>{7});
    EXPECT_EQ(r.commands[0].text, "a");
    EXPECT_TRUE(g_DataReader.AtEnd());

    // Writing the route back must give identical bytes, so the writer keeps the 1, 2, 3, 0 setting
    // order as well.
    ByteWriter w;
    Writer_MoveRoute(w, r);
    EXPECT_EQ(w.Data(), bytes);
}

TEST(EventCommand, ReadsWhatTheWriterWrote) {
    // Integer arguments, string arguments, then an indent of 3.
    EventCommand c = Writer_MakeCommand({201, 1, -5}, {"テキスト", ""}, 3);
    c.moveRoutes.push_back(SampleRoute());
    ByteWriter w;
    Writer_EventCommand(w, c);
    Writer_EventCommand(w, Writer_MakeCommand({}));
    Load(w.Take());

    EventCommand a, b;
    ASSERT_TRUE(a.Read());
    EXPECT_EQ(a.intArgs, c.intArgs);
    EXPECT_EQ(a.indent, 3);
    EXPECT_EQ(a.stringArgs, c.stringArgs);
    ASSERT_EQ(a.moveRoutes.size(), 1u);
    ExpectSameRoute(a.moveRoutes[0], c.moveRoutes[0]);
    // A command with no integer arguments has no code at all.
    ASSERT_TRUE(b.Read());
    EXPECT_TRUE(b.intArgs.empty());
    EXPECT_TRUE(g_DataReader.AtEnd());
}

// The last byte, 0xFF, sits where the route count stands in the cases below. The read still
// succeeds with no routes, and jump targets and variable pointers from before are cleared rather
// than kept.
TEST(EventCommand, RereadInPlaceKeepsNothingStale) {
    int cell = 0;
    EventCommand c = Writer_MakeCommand({0});
    c.moveRoutes.push_back(SampleRoute());
    c.jumpTargets = {4, 5};
    c.varPointers = {&cell};
    const std::vector<uint8_t> negativeRouteByte = {1, 10, 0, 0, 0, 0, 0, 0xFF};
    Load(negativeRouteByte);
    ASSERT_TRUE(c.Read());
    EXPECT_EQ(c.intArgs, std::vector<int32_t>{10});
    EXPECT_TRUE(c.moveRoutes.empty());
    EXPECT_TRUE(c.jumpTargets.empty());
    EXPECT_TRUE(c.varPointers.empty());
}

// Layout as in the cases: an integer count, the integers, a byte, a string count, the strings and
// a route byte. Route cases follow that with six setting bytes and a four-byte little-endian count
// (0x01,0x00,0x01,0x00 is 65537).
TEST(EventCommand, DamagedCommandsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"int count 128", {0x80, 0, 0, 0}},
        {"string count 200", {0, 0, 200, 0}},
        {"int count past the end", {3, 1, 0, 0, 0}},
        {"route count above 65536", {0, 0, 0, 1, 3, 3, 3, 0, 3, 2, 0x01, 0x00, 0x01, 0x00}},
        {"route count negative", {0, 0, 0, 1, 3, 3, 3, 0, 3, 2, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"move command cut short", {0, 0, 0, 1, 3, 3, 3, 0, 3, 2, 1, 0, 0, 0, 5, 2, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.bytes);
        EventCommand cmd;
        EXPECT_FALSE(cmd.Read());
        EXPECT_TRUE(g_DataReader.Failed());
    }
}

// A count of 65537 fails the read, yet the route keeps its two earlier commands and the reader
// still ends past all ten bytes.
TEST(EventCommand, RefusedRouteKeepsItsCommands) {
    MoveRoute r = SampleRoute();
    const std::vector<uint8_t> bytes = {1, 1, 1, 1, 1, 1, 0x01, 0x00, 0x01, 0x00};  // k = 65537
    Load(bytes);
    EXPECT_FALSE(r.Read(false));
    EXPECT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(g_DataReader.Pos(), bytes.size());
}

// An empty list, or one whose last command has no integer arguments, gets a new -1 command
// appended. A last command with code 0 is rewritten in place to -1 and keeps its other arguments,
// so {0, 9} becomes {-1, 9}.
TEST(EventCommand, EndListAlwaysEndsInMinusOne) {
    std::vector<EventCommand> empty;
    EventCommand_EndList(empty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].intArgs, std::vector<int32_t>{-1});

    std::vector<EventCommand> noArgs{Writer_MakeCommand({})};
    EventCommand_EndList(noArgs);
    ASSERT_EQ(noArgs.size(), 2u);
    EXPECT_EQ(noArgs[1].Code(), -1);

    std::vector<EventCommand> normal{Writer_MakeCommand({101, 2}), Writer_MakeCommand({0, 9})};
    EventCommand_EndList(normal);
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_EQ(normal[1].intArgs, (std::vector<int32_t>{-1, 9}));
}

class MoveRouteSave : public ::testing::Test {
protected:
    // Each test ends with the stream in read mode, so it is put back into write mode before the
    // next test.
    void TearDown() override { Save_BeginWrite(false); }

    static std::vector<uint8_t> Save(const MoveRoute& r) {
        return SaveSection([&] { EXPECT_TRUE(r.WriteSave()); });
    }
};

TEST_F(MoveRouteSave, RoundTripsThroughTheSaveStream) {
    const MoveRoute r = SampleRoute();
    Save_BeginRead(Save(r));
    MoveRoute back;
    ASSERT_TRUE(back.Read(true));
    ExpectSameRoute(back, r);
    EXPECT_EQ(Save_BytesLeft(), 0);
    EXPECT_EQ(g_SaveOverrun, 0);
}

TEST_F(MoveRouteSave, TextsKeepAtMost254Bytes) {
    // A longer text keeps its first 254 bytes with a length byte that matches
    // them, so the fields behind it stay in step.
    for (size_t len : {size_t{0}, size_t{254}, size_t{255}, size_t{300}}) {
        SCOPED_TRACE(len);
        MoveRoute r;
        r.commands.push_back(MoveCommand{1, {}, std::string(len, 'x')});
        r.commands.push_back(MoveCommand{2, {7}, "after"});
        const std::vector<uint8_t> image = Save(r);
        // The first command has no arguments, so its length byte follows the ten bytes of settings
        // and count plus its code and argument-count bytes. That byte is the kept length plus one,
        // so 300 gives 255.
        EXPECT_EQ(image[10 + 2], static_cast<uint8_t>(std::min<size_t>(len, 254) + 1));
        Save_BeginRead(image);
        MoveRoute back;
        ASSERT_TRUE(back.Read(true));
        EXPECT_EQ(back.commands[0].text, std::string(std::min<size_t>(len, 254), 'x'));
        EXPECT_EQ(back.commands[1].text, "after");
        EXPECT_EQ(back.commands[1].args, std::vector<int32_t>{7});
    }
}

TEST_F(MoveRouteSave, AStreamEndingInsideACommandOverruns) {
    const std::vector<uint8_t> image = Save(SampleRoute());
    // Every prefix, from empty up to one byte short of the full image, must fail and set the
    // overrun flag.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        Save_BeginRead(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
        MoveRoute back;
        EXPECT_FALSE(back.Read(true));
        EXPECT_EQ(g_SaveOverrun, 1);
    }
}

TEST_F(MoveRouteSave, HostileCommandCountsAreDamageWithoutAllocating) {
    // A negative count, a count of 2 with room for only one command, and one past the limit must
    // all fail. The command already in the list is left in place, which shows nothing was grown.
    for (int32_t k : {-1, INT32_MIN, 2, MoveRoute::MAX_COMMANDS + 1}) {
        SCOPED_TRACE(k);
        // Six setting bytes, the count and room for one short command.
        std::vector<uint8_t> image(6, 0);
        // The count goes in little-endian, low byte first.
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(static_cast<uint32_t>(k) >> (8 * i)));
        image.insert(image.end(), {1, 0, 1, 0});
        Save_BeginRead(image);
        MoveRoute back;
        back.commands.push_back(MoveCommand{9, {}, "kept"});
        EXPECT_FALSE(back.Read(true));
        EXPECT_EQ(g_SaveOverrun, 1);
        EXPECT_EQ(back.commands.size(), 1u);
    }
}

TEST(EventCommand, CompareOperators) {
    struct Case {
        uint8_t op;
        int32_t left, right;
        bool holds;
    } cases[] = {
        {0, 5, 4, true},  {0, 4, 4, false}, {1, 4, 4, true},  {2, 4, 4, true},   {2, 4, 5, false},
        {3, 5, 4, false}, {4, 3, 4, true},  {5, 3, 4, true},  {6, 7, 5, true},   {6, 4, 5, false},
        {7, 1, 1, false}, {15, 0, 0, false},
    };
    // Codes 7 and 15 give false even for equal values.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << " " << c.left << " " << c.right);
        EXPECT_EQ(Event_CompareHolds(c.op, c.left, c.right), c.holds);
    }
}

}  // namespace
