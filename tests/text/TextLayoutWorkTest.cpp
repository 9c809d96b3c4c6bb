// The work a layout costs as a text grows: choices with many lines past the
// choices fill the same rows for every added line, and a message's waits
// resume from the kept drawing layout rather than walking it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextFontFixture.h"
#include "platform/BackBuffer.h"
#include "text/EncodedText.h"
#include "text/MessageWindow.h"
#include "text/TextExpand.h"

namespace {

std::string Expand(const std::string& source) {
    return Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
}

using TextLayoutWork = TextFontTest;

// The default font is 21 pixels high, a line 27 pixels apart.
constexpr int kLinePitch = 27;

// Four choices followed by lines of one kind: the measure that opens the
// window adds the same rows of line heights, and lays out the same items,
// for every hundred lines added.
TEST_F(TextLayoutWork, LinesPastTheChoicesCostTheSameWhateverComesBefore) {
    scope_.world().choiceCount = 4;
    const struct {
        const char* what;
        const char* line;
    } cases[] = {
        {"a pen move and a letter", "\\mx[1]a\n"},
        {"a ruby and a letter", "\\r[a,b]c\n"},
        {"line ends alone", "\n"},
        {"a letter", "a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> rows, items;
        for (const int lines : {100, 200, 300}) {
            std::string source = "A\nB\nC\nD\n";
            for (int i = 0; i < lines; ++i) source += c.line;
            Game_TextEngine e;
            e.choiceMode = 1;
            e.instant = 1;
            e.sourceText = Expand(source);
            const int64_t before = Game_TextEngine::HeightRowsFilled();
            e.Render(false, 0.0, 1.0, 1.0);
            rows.push_back(Game_TextEngine::HeightRowsFilled() - before);
            items.push_back(e.LastWalkItems());
        }
        EXPECT_EQ(rows[2] - rows[1], rows[1] - rows[0]);
        EXPECT_EQ(items[2] - items[1], items[1] - items[0]);
    }
}

// Where each wait's run starts in an encoded text, in order.
std::vector<size_t> RunsOf(const std::string& text, int command) {
    std::vector<size_t> at;
    for (size_t p = 0; p + 2 < text.size(); ++p)
        if (text[p] == TEXT_RUN_START && static_cast<unsigned char>(text[p + 2]) == command) at.push_back(p);
    return at;
}

// A long message with timed waits and a key wait is laid out for drawing
// once: every wait that starts and ends, and the key wait held and let go,
// go on from the kept layout. Held at a wait, the walk stands just past it
// (a key wait: past the line end after it) and the screen shows the text
// before the wait as that text drawn whole.
TEST_F(TextLayoutWork, AWaitResumesFromTheKeptLayout) {
    std::string source;
    for (int i = 0; i < 1200; ++i) {
        source += "Line " + std::to_string(i);
        if (i % 300 == 299 && i < 1199) source += "\\.";
        if (i == 1049) source += "\\!";
        source += "\n";
    }
    const std::string text = Expand(source);
    const std::vector<size_t> timed = RunsOf(text, RUN_WAIT), keyed = RunsOf(text, RUN_KEY_WAIT);
    ASSERT_EQ(timed.size(), 3u);
    ASSERT_EQ(keyed.size(), 1u);

    SetPalette({0xFFFFFF});
    Plat_ResizeBackBuffer(640, 480);
    const auto lineOf = [&](size_t at) {
        int line = 0;
        for (size_t p = 0; p < at; ++p) line += text[p] == '\n';
        return line;
    };
    // The text before a wait, its waits taken out (they draw nothing), drawn
    // whole with that wait's line on the screen.
    const auto alone = [&](size_t at) {
        Plat_BackBuffer() = Surface(640, 480, 0xFF000000u);
        std::string before = text.substr(0, at);
        for (const std::vector<size_t>* runs : {&keyed, &timed})
            for (auto p = runs->rbegin(); p != runs->rend(); ++p)
                if (*p < at) before.erase(*p, 3);
        Game_TextEngine e;
        e.instant = 1;
        e.sourceText = before;
        e.Measure(nullptr, nullptr);
        e.originY = static_cast<float>(240 - lineOf(at) * kLinePitch);
        e.Render(true, 0.0, 1.0, 1.0);
        return Plat_BackBuffer();
    };

    Game_TextEngine e;
    e.revealSpeed = 9000.0;  // 300 units a frame
    e.sourceText = text;
    e.Measure(nullptr, nullptr);
    int64_t walks = Game_TextEngine::LayoutWalks();
    size_t nextTimed = 0;
    bool keyChecked = false;
    int keyFrames = 0;
    for (int frame = 0; frame < 400; ++frame) {
        if (frame > 0 && Window_TextFullyShown(e) && e.waitFrames <= 0 && e.waitingForKey == 0) break;
        Window_AdvanceReveal(e);
        e.Render(true, 0.0, 1.0, 1.0);
        size_t at = 0;
        bool check = false;
        if (e.waitFrames == 16 && nextTimed < timed.size()) {
            // The frame the wait fired in.
            SCOPED_TRACE("timed wait " + std::to_string(nextTimed));
            at = timed[nextTimed++];
            EXPECT_EQ(e.position, static_cast<int>(at + 3));
            check = true;
        } else if (e.waitingForKey != 0) {
            at = keyed[0];
            EXPECT_EQ(e.position, static_cast<int>(at + 4));
            check = !keyChecked;
            keyChecked = true;
            // Let go after a few frames, as a confirm press does.
            if (++keyFrames == 3) e.waitingForKey = 0;
        }
        if (check) {
            SCOPED_TRACE(at);
            const int64_t before = Game_TextEngine::LayoutWalks();
            const Surface expected = alone(at);
            walks += Game_TextEngine::LayoutWalks() - before;  // the text alone's own
            Plat_BackBuffer() = Surface(640, 480, 0xFF000000u);
            e.originY = static_cast<float>(240 - lineOf(at) * kLinePitch);
            e.Render(true, 0.0, 1.0, 1.0);
            int lit = 0, differ = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    lit += expected.At(x, y) != 0xFF000000u;
                    differ += expected.At(x, y) != Plat_BackBuffer().At(x, y);
                }
            EXPECT_GT(lit, 1000);
            EXPECT_EQ(differ, 0);
            e.originY = 0.0f;
        }
    }
    EXPECT_EQ(nextTimed, timed.size());
    EXPECT_TRUE(keyChecked);
    EXPECT_EQ(e.position, static_cast<int>(text.size()));
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - walks, 0);
}

}  // namespace
