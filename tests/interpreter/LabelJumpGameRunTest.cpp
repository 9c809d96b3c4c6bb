// Jumps to labels in the running player, in common events from a ".common"
// file a script loads and from CommonEvent.dat at start: an event of 300,000
// jumps to a label it does not hold is linked and run within the first frames,
// and an event of many labels and jumps lands each jump where its label is
// (the first label of its text, loops left and entered as the jump says).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "support/GameRun.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int kHops = 20000;  // labels of the chain

// Self variable k of the running common event (5 to 9 hold texts).
int32_t Self(int k) { return 1600000 + k; }
int32_t Opt(int assign, int op) { return (assign << 8) | (op << 12); }

EventCommand Cmd(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}
EventCommand Label(const std::string& text, int indent = 0) { return Cmd({212}, indent, {text}); }
EventCommand JumpTo(const std::string& text, int indent = 0) { return Cmd({213}, indent, {text}); }

CommonEventData Jumps() {
    CommonEventData ce;
    ce.name = "jumps";
    ce.commands.assign(300000, JumpTo("zz"));
    ce.commands.push_back(Writer_MakeCommand({0}));
    return ce;
}

// Counts in its self variables what its jumps did and shows picture 1 at
// x = hops - kHops + 10 x (passes of a loop entered again) + 100 x (lines a
// wrong jump ran), y = 100 x (rounds through the top label): at (40, 200)
// when every jump landed right.
CommonEventData Hops() {
    CommonEventData ce;
    ce.name = "hops";
    auto& l = ce.commands;
    l = {Label("top"), Cmd({121, Self(1), 1, 0, Opt(1, 0)}),
         // The second round ends here.
         Cmd({111, 1, Self(1), 2, 0x10 | 1}), Cmd({401, 1}), JumpTo("end", 1), Cmd({499})};
    // A chain of labels, each jump leaving a loop forwards to the next label.
    for (int k = 0; k < kHops; ++k) {
        l.push_back(Label("b" + std::to_string(k)));
        l.push_back(Cmd({121, Self(0), 1, 0, Opt(1, 0)}));
        l.push_back(Cmd({170}));
        l.push_back(JumpTo("b" + std::to_string(k + 1), 1));
        l.push_back(Cmd({121, Self(2), 1, 0, Opt(1, 0)}, 1));
        l.push_back(Cmd({498}));
    }
    l.push_back(Label("b" + std::to_string(kHops)));
    // A counted loop of three passes, entered again once from below its end:
    // it runs one more pass and ends.
    const std::vector<EventCommand> tail = {
        Cmd({179, 3}), Label("in", 1), Cmd({121, Self(3), 1, 0, Opt(1, 0)}, 1), Cmd({498}),
        Cmd({111, 1, Self(4), 0, 0x10 | 2}), Cmd({401, 1}), Cmd({121, Self(4), 1, 0, Opt(0, 0)}, 1),
        JumpTo("in", 1), Cmd({499}),
        // Back to the first "top", not the one below.
        JumpTo("top"), Label("top"), Cmd({121, Self(2), 1, 0, Opt(1, 0)}), Label("end"),
        Cmd({121, Self(10), Self(0), kHops, Opt(0, 1)}), Cmd({121, Self(11), Self(3), 10, Opt(0, 2)}),
        Cmd({121, Self(12), Self(2), 100, Opt(0, 2)}), Cmd({121, Self(10), Self(11), Self(12), Opt(1, 0)}),
        Cmd({121, Self(13), Self(1), 100, Opt(0, 2)}), GameRun_ShowPicture(1, Self(10), Self(13), "Picture/blue.png"),
        Writer_MakeCommand({0})};
    l.insert(l.end(), tail.begin(), tail.end());
    return ce;
}

EventCommand Call(const std::string& name) { return Writer_MakeCommand({300, 0, 0}, {name}); }

TEST(LabelJumpGameRun, LongListsOfJumpsLinkAtOnceAndLandOnTheirLabels) {
    struct Case {
        const char* where;
        bool fromFile;
    };
    for (const Case c : {Case{"a .common file", true}, Case{"CommonEvent.dat", false}}) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string data = root + "Data/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        const std::vector<CommonEventData> events{Jumps(), Hops()};
        if (c.fromFile) ASSERT_TRUE(Writer_WriteFile(root + "jumps.common", Writer_CommonExtraFile(events)));
        else ASSERT_TRUE(Writer_WriteFile(data + "BasicData/CommonEvent.dat", Writer_CommonEventFile(events)));
        // The file's first event is called by the file's name.
        MapEventData caller = GameRun_Event("caller", 1);
        caller.pages[0].commands = {Call(c.fromFile ? "jumps.common" : "jumps"), Call("hops"),
                                    Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
        ASSERT_TRUE(GameRun_WriteMap(data, plan, {caller}));

        ASSERT_EQ(GameRun_Play(dir, root, 30, "25"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string frame = GameRun_FramePath(dir, 25);
        GameRun_KeepFrame(frame);
        const Surface s = GameRun_ReadFrame(frame);
        ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
        EXPECT_EQ(s.At(40, 200), kBlue);
        EXPECT_EQ(s.At(39, 200), kGrass);
        EXPECT_EQ(s.At(40, 199), kGrass);
    }
}

}  // namespace
