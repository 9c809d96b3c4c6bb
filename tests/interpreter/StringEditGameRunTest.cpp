// Long strings in the running player: replace-all, remove-all and the file
// write's code restoring on 4 MiB strings built by doublings finish within
// the frames of a short run, and a doubling past 8 MiB is refused with a
// report in the error log while the string keeps its 8 MiB.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kStr1 = 3000001, kStr2 = 3000002, kStr3 = 3000003;

// Command 122: target, source kind and operation, source code; the literal
// and the replacement text.
EventCommand StringOp(int32_t target, int source, int op, int32_t code, std::vector<std::string> texts = {""}) {
    return Writer_MakeCommand({122, target, source | (op << 8), code}, std::move(texts));
}

void Double(std::vector<EventCommand>& script, int32_t target, int times) {
    for (int i = 0; i < times; ++i) script.push_back(StringOp(target, 1, 1, target));
}

// Strings 2 to 30 set to string 1 (8 MiB each, 232 MiB in all), with a
// wait of a frame after every eight: a script that moves this much without
// a wait is held by the frame's work meter and, held frame after frame, is
// taken for an endless loop; these runs are about the strings' bounds.
void FillStrings(std::vector<EventCommand>& script) {
    for (int32_t v = 2; v <= 30; ++v) {
        script.push_back(StringOp(3000000 + v, 1, 0, kStr1));
        if (v % 8 == 1) script.push_back(Writer_MakeCommand({180, 1}));
    }
}

std::string Repeat(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Ends the plan's script with a blue picture at (40, 200), then a wait, and
// writes the game: the picture in a frame tells that the script got past all
// its edits within the run.
bool WriteGameEndingInBlue(const std::string& game, GameFolderPlan& plan) {
    plan.parallelScript.push_back(
        Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 40, 200, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}));
    plan.parallelScript.push_back(Writer_MakeCommand({180, 100000}));
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, kGrass) &&
           GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }) &&
           GameRun_WriteMap(game, plan, {});
}

TEST(StringEditGameRun, FourMebibyteEditsFinishAndDoublingStopsAtTheBound) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    // "ab" doubled 21 times: 4 MiB. Every "a" becomes "xy" (6 MiB), then
    // every "y" goes again: "xb" repeated, written to out1.txt.
    script.push_back(StringOp(kStr1, 0, 0, 0, {"ab"}));
    Double(script, kStr1, 21);
    script.push_back(StringOp(kStr1, 0, 9, 0, {"a", "xy"}));
    script.push_back(StringOp(kStr1, 0, 8, 0, {"y"}));
    script.push_back(StringOp(kStr1, 0, 6, 0, {"out1.txt"}));
    // A million shadow codes (three bytes each once expanded) are written
    // back as their source code.
    script.push_back(StringOp(kStr2, 0, 0, 0, {"\\sh-"}));
    Double(script, kStr2, 20);
    script.push_back(StringOp(kStr2, 0, 6, 0, {"out2.txt"}));
    // 4 MiB doubled to 8 MiB, then once more: refused.
    script.push_back(StringOp(kStr3, 1, 0, kStr1));
    Double(script, kStr3, 2);
    script.push_back(StringOp(kStr3, 0, 6, 0, {"out3.txt"}));
    ASSERT_TRUE(WriteGameEndingInBlue(game, plan));
    // The refusal's report holds the game until it is confirmed.
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 30, "30", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    const size_t half = size_t{1} << 21;
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/out1.txt") == Repeat("xb", half)) << "out1.txt differs";
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/out2.txt") == Repeat("\\sh-", size_t{1} << 20)) << "out2.txt differs";
    EXPECT_TRUE(TempDir::Read(dir.Path() + "/out3.txt") == Repeat("xb", 2 * half)) << "out3.txt differs";
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_NE(log.find("8388608"), std::string::npos) << log;
}

// One search of a 1 MiB needle that fails only at its last byte, in an 8 MiB
// string of its first letter (122 ops 10 and 11: the parts before and after
// the needle): a search comparing the needle afresh at every position holds
// the player for hours; here the script reaches its end within the run.
TEST(StringEditGameRun, LongNeedleSearchFinishes) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(StringOp(kStr1, 0, 0, 0, {"a"}));
    Double(script, kStr1, 20);                           // the needle: 1 MiB of "a"...
    script.push_back(StringOp(kStr1, 0, 1, 0, {"b"}));  // ...and a "b"
    script.push_back(StringOp(kStr2, 0, 0, 0, {"a"}));
    Double(script, kStr2, 23);                           // 8 MiB of "a"
    script.push_back(StringOp(kStr3, 1, 0, kStr2));
    script.push_back(StringOp(kStr2, 1, 10, kStr1));
    script.push_back(StringOp(kStr3, 1, 11, kStr1));
    script.push_back(StringOp(kStr2, 0, 6, 0, {"out1.txt"}));
    script.push_back(StringOp(kStr3, 0, 6, 0, {"out2.txt"}));
    ASSERT_TRUE(WriteGameEndingInBlue(game, plan));
    ASSERT_EQ(GameRun_Play(dir, game, 30, "30"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 30));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    EXPECT_EQ(TempDir::Read(dir.Path() + "/out1.txt"), "<<NotFound>>");
    EXPECT_EQ(TempDir::Read(dir.Path() + "/out2.txt"), "<<NotFound>>");
}

// CSV imports (command 251) through the player: a file whose one quoted text
// becomes 8 MiB and one byte once its line break is stored as CR LF is
// refused with the report of one string's bound. With 240 MiB in string
// variables, one import of 8 MiB of text (4 Mi quoted line breaks) fits and a
// second would take all strings past 256 MiB: refused with the total's
// report. The script goes on after each refusal.
TEST(StringEditGameRun, CsvImportsStopAtTheStringBounds) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    const int32_t user = 2 << 8;  // the user database, import
    script.push_back(Writer_MakeCommand({251, 0, 0, 0, user, 1}, {"big.csv"}));
    script.push_back(StringOp(kStr1, 0, 0, 0, {"a"}));
    Double(script, kStr1, 23);
    FillStrings(script);
    script.push_back(Writer_MakeCommand({251, 0, 0, 0, user, 1}, {"lines.csv"}));
    script.push_back(Writer_MakeCommand({251, 0, 1, 0, user, 1}, {"lines.csv"}));
    ASSERT_TRUE(WriteGameEndingInBlue(game, plan));
    const std::string header = "\"n\",\"s\",\r\n";
    dir.Write("game/big.csv", header + "1,\"" + std::string((size_t{8} << 20) - 1, 'a') + "\n\",\r\n");
    dir.Write("game/lines.csv", header + "1,\"" + std::string(size_t{4} << 20, '\n') + "\",\r\n");
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n@15 key Z down\n@18 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 40, "40", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    const std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_NE(log.find("8388608"), std::string::npos) << log;
    EXPECT_NE(log.find("268435456"), std::string::npos) << log;
}


// A CSV import over a cell gives back what the cell held: with 240 MiB in
// string variables, 8 MiB of text imported into a row fits (248 MiB), and an
// import of one byte more over the same cell fits too (its old 8 MiB given
// back); counted without that, it would take all strings past 256 MiB. The
// export of the type shows the second text in the cell.
TEST(StringEditGameRun, CsvImportOverACellGivesBackWhatItHeld) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    const int32_t user = 2 << 8;  // the user database, import
    script.push_back(StringOp(kStr1, 0, 0, 0, {"a"}));
    Double(script, kStr1, 23);
    FillStrings(script);
    script.push_back(Writer_MakeCommand({251, 0, 0, 0, user, 1}, {"old.csv"}));
    script.push_back(Writer_MakeCommand({251, 0, 0, 0, user, 1}, {"new.csv"}));
    script.push_back(Writer_MakeCommand({251, 0, 0, 0, user | 1 << 12, 1}, {"out.csv"}));
    ASSERT_TRUE(WriteGameEndingInBlue(game, plan));
    // Quoted line breaks are stored as CR LF: 8 MiB less 2 bytes, then 1 more.
    const std::string header = "\"n\",\"s\",\r\n";
    const std::string breaks((size_t{4} << 20) - 1, '\n');
    dir.Write("game/old.csv", header + "1,\"" + breaks + "\",\r\n");
    dir.Write("game/new.csv", header + "1,\"B" + breaks + "\",\r\n");
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n@15 key Z down\n@18 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 40, "40", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(45, 205), kBlue) << "the script did not reach its end";
    EXPECT_EQ(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"), "");
    const std::string exported = TempDir::Read(dir.Path() + "/out.csv");
    EXPECT_NE(exported.find("B\r\n\r\n"), std::string::npos) << exported.substr(0, 200);
}

}  // namespace
