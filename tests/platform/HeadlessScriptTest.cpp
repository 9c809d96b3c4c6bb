/*
 * Tests Script_Parse and Script_Load, which turn a text script of frame-stamped input lines into a
 * list of ScriptEvent values ordered by frame. Each line names a frame, an operation and its
 * arguments, and '#' starts a comment. A bad line fails the whole parse with an error that begins
 * with its line number, and the list is left empty.
 */
#include "platform/HeadlessScript.h"

#include <gtest/gtest.h>

TEST(HeadlessScript, ParsesEveryEventInFrameOrder) {
    const std::string src =
        "# opening\n"
        "@12 key Z up\n"
        "@0 key Z down\n"
        "30 mouse 320 240\n"
        "@31 button left down   # trailing comment\n"
        "@32 wheel -1\n"
        "@40 text \"\xE3\x81\x82 \\\"q\\\"\"\n"
        "@41 key 28 down\n"
        "@42 pad start down\n"
        "@43 pad axis lt 255\n"
        "@44 pad hat 9000\n"
        "@45 active 0\n"
        "@500 dump title.png\n"
        "@600 lose-device\n"
        "@900 quit\n";
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(Script_Parse(src, ev, error)) << error;
    // Fourteen events: the comment line gives none, and the line "30 mouse" is accepted without an
    // '@' before its frame.
    ASSERT_EQ(ev.size(), 14u);
    EXPECT_EQ(ev[0].frame, 0);
    EXPECT_EQ(ev[0].op, ScriptOp::Key);
    // Key names map to the same codes as Plat_DikFromName, so Z is 44; b is 1 for down and 0 for
    // up.
    EXPECT_EQ(ev[0].a, 44);
    EXPECT_EQ(ev[0].b, 1);
    EXPECT_EQ(ev[1].frame, 12);
    EXPECT_EQ(ev[1].b, 0);
    EXPECT_EQ(ev[3].op, ScriptOp::Button);
    EXPECT_EQ(ev[3].a, 1);
    // Inside quotes an escaped quote becomes a plain quote, and the multi-byte UTF-8 bytes pass
    // through unchanged.
    EXPECT_EQ(ev[5].text, "\xE3\x81\x82 \"q\"");
    EXPECT_EQ(ev[6].a, 28);
    EXPECT_EQ(ev[7].op, ScriptOp::PadButton);
    EXPECT_EQ(ev[7].a, 7);
    EXPECT_EQ(ev[8].a, 4);
    EXPECT_EQ(ev[8].b, 255);
    EXPECT_EQ(ev.back().op, ScriptOp::Quit);
}

TEST(HeadlessScript, BadLinesNameTheirLine) {
    const char* bad[] = {
        "@x key Z down", "@1 key Nope down", "@1 key Z sideways", "@1 mouse 3", "@1 button back down",
        "@1 text \"open", "@1 pad axis lx 40000", "@1 pad hat 36000", "@1 dump ../escape.png", "@1 fly",
        "@1", "@-1 quit", "@1 quit now", "@1 touch 1 down 5", "@1 touch 1 up 5 5", "@1 touch x down 1 1",
        "@1 touch 1 press 1 1", "@1 touch 3000000000 down 1 1", "@1 touch 1",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<ScriptEvent> ev;
        std::string error;
        EXPECT_FALSE(Script_Parse(std::string("@0 quit\n") + line + "\n", ev, error));
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
        EXPECT_TRUE(ev.empty());
    }
}

TEST(HeadlessScript, TouchEvents) {
    std::vector<ScriptEvent> ev;
    std::string error;
    // For touch, a is the finger id (negative allowed) and b is 1 for down, 2 for move and 0 for
    // up; up takes no position.
    ASSERT_TRUE(Script_Parse("@5 touch -2 down 320 240\n@6 touch -2 move 330 -4\n@7 touch -2 up\n", ev, error))
        << error;
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].op, ScriptOp::Touch);
    EXPECT_EQ(ev[0].a, -2);
    EXPECT_EQ(ev[0].b, 1);
    EXPECT_EQ(ev[0].x, 320);
    EXPECT_EQ(ev[0].y, 240);
    EXPECT_EQ(ev[1].b, 2);
    EXPECT_EQ(ev[1].y, -4);
    EXPECT_EQ(ev[2].b, 0);
}

TEST(HeadlessScript, MissingFileIsAnError) {
    std::vector<ScriptEvent> ev;
    std::string error;
    EXPECT_FALSE(Script_Load("/nonexistent/vorn/input.txt", ev, error));
    // The error must name the file that could not be read.
    EXPECT_NE(error.find("/nonexistent/vorn/input.txt"), std::string::npos);
}

TEST(HeadlessScript, DebugWindowEvents) {
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(Script_Parse("@1 debugwin save\n@2 debugwin close\n@3 debugwin dump dw.png\n", ev, error)) << error;
    ASSERT_EQ(ev.size(), 3u);
    for (const ScriptEvent& e : ev) EXPECT_EQ(e.op, ScriptOp::DebugWin);
    EXPECT_EQ(ev[0].a, 2);  // the save button
    EXPECT_EQ(ev[1].a, 1);  // the close box
    // Only dump carries text, the file name; as in the main script a path with .. is refused, and
    // so is any extra word after save.
    EXPECT_EQ(ev[2].a, 0);
    EXPECT_EQ(ev[2].text, "dw.png");
    for (const char* line : {"@1 debugwin", "@1 debugwin open", "@1 debugwin dump ../dw.png", "@1 debugwin save now"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(Script_Parse(std::string(line) + "\n", ev, error));
    }
}
