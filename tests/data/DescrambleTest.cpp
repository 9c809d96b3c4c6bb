/*
 * Drives the data-file descrambler, header reader, body check and damaged-file renaming against
 * buffers and files in a temporary folder per test. The fixture routes the program's exit and
 * message box through two recorders, so a failed check leaves g_exitCode and g_lastBox to inspect
 * instead of ending the run. Bodies filled by Pattern are sealed with Writer_SealDataFile, then
 * taken back through DataFile_ReadHeader, DataFile_UnscrambleBody and DataFile_VerifyBody in that
 * order, the header handing the other two what they need. The rename tests check which .broken
 * name is chosen and which files may be moved at all.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/Descramble.h"
#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/GameFiles.h"
#include "writer/DataFileSeal.h"

namespace fs = std::filesystem;

namespace {

// -1 means no exit was asked for; each test that expects a clean run checks it is still -1 at the
// end.
int g_exitCode = -1;
void RecordExit(int code) { g_exitCode = code; }
std::string g_lastBox;
// Keeps only the text of the last box shown; the title is dropped.
void RecordBox(const std::string& text, const std::string&) { g_lastBox = text; }

class DescrambleTest : public ::testing::Test {
protected:
    // The hooks are set before any call can fail, so a damaged file records its exit code here
    // instead of ending the test binary.
    void SetUp() override {
        g_exitCode = -1;
        g_EnglishUi = 0;  // messages are checked in the engine's own words
        DataFile_SetExitHook(RecordExit);
        Data_SetMessageBoxHook(RecordBox);
        g_lastBox.clear();
        // The process id and test name keep runs and tests apart, so one test's leftover .broken
        // files never meet another's; the folder is emptied first in case an earlier run with the
        // same id left it behind.
        dir_ = fs::temp_directory_path() /
               ("vorn-descramble-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Cleared so no code after this fixture calls recorders whose state only the next SetUp
        // resets.
        DataFile_SetExitHook(nullptr);
        Data_SetMessageBoxHook(nullptr);
        fs::remove_all(dir_);
    }
    // Writes the content into the test folder and gives back the full path, which the rename calls
    // take as the file's name.
    std::string Touch(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

// Bytes i*37+11 modulo 256, e.g. 11, 48, 85 for i = 0, 1, 2; 37 is odd, so any 256 bytes in a row
// all differ and no run of equal bytes can hide a descrambling slip.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 37 + 11);
    return v;
}

}  // namespace

// With all three seeds zero nothing is scrambled and nothing is checked: even a check byte of 0x55
// passes, and the exit hook stays untouched.
TEST_F(DescrambleTest, ZeroSeedsLeaveTheBufferAloneAndVerifyNothing) {
    std::vector<uint8_t> buf = Pattern(64);
    const std::vector<uint8_t> before = buf;
    const uint8_t seeds[3] = {0, 0, 0};
    uint8_t wrongCheck = 0x55;
    EXPECT_TRUE(DataFile_Descramble(buf, 0, buf.size(), 3, seeds, DESCRAMBLE_VERIFY, &wrongCheck, "x"));
    EXPECT_EQ(buf, before);
    EXPECT_EQ(g_exitCode, -1);
}

// STORE scrambles bytes 10 onward and writes the check of the plain range; NONE undoes it without
// checking; a VERIFY with no seeds then shows the stored check matches the restored bytes. Sets
// holding zeros still change the buffer, so one nonzero seed is enough to scramble.
TEST_F(DescrambleTest, StoreThenDescrambleRestoresEveryByteAndVerifies) {
    const std::vector<uint8_t> plain = Pattern(1000);
    const uint8_t seedSets[][3] = {{1, 2, 3}, {255, 0, 0}, {0, 0, 9}, {200, 100, 50}};
    for (const auto& seeds : seedSets) {
        SCOPED_TRACE(testing::Message() << int(seeds[0]) << "," << int(seeds[1]) << "," << int(seeds[2]));
        std::vector<uint8_t> buf = plain;
        uint8_t check = 0;
        DataFile_Descramble(buf, 10, buf.size(), 3, seeds, DESCRAMBLE_STORE, &check, "x");
        EXPECT_NE(buf, plain);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, plain.begin()));  // outside the range
        DataFile_Descramble(buf, 10, buf.size(), 3, seeds, DESCRAMBLE_NONE, nullptr, "x");
        EXPECT_EQ(buf, plain);
        const uint8_t none[3] = {0, 0, 0};
        EXPECT_TRUE(DataFile_Descramble(buf, 10, buf.size(), 0, none, DESCRAMBLE_VERIFY, &check, "x"));
    }
    EXPECT_EQ(g_exitCode, -1);
}

// The check of no bytes is zero, so a zero check byte passes for an empty range.
TEST_F(DescrambleTest, EmptyRangeVerifiesOnlyAgainstZero) {
    std::vector<uint8_t> buf = Pattern(16);
    const uint8_t none[3] = {0, 0, 0};
    uint8_t zero = 0;
    EXPECT_TRUE(DataFile_Descramble(buf, 5, 5, 0, none, DESCRAMBLE_VERIFY, &zero, "x"));
    // A range past the buffer is clamped, never read.
    EXPECT_TRUE(DataFile_Descramble(buf, 40, 90, 0, none, DESCRAMBLE_VERIFY, &zero, "x"));
}

// Bit 0x40 of byte 123 is flipped after sealing, well past the 10 zero bytes placed before the
// body, so the header still reads but the body check fails. That failure renames the file to
// .broken, shows a box naming the path and asks for exit code 1, all seen through the recorders.
TEST_F(DescrambleTest, DamagedFileIsRenamedReportedAndEndsTheProgram) {
    std::vector<uint8_t> file(10, 0);
    std::vector<uint8_t> body = Pattern(300);
    file.insert(file.end(), body.begin(), body.end());
    DataFileSealOptions opt;
    opt.seeds[0] = 7; opt.seeds[1] = 8; opt.seeds[2] = 9;
    Writer_SealDataFile(file, DATAFILE_STANDARD, opt);
    file[123] ^= 0x40;  // damage after sealing
    const std::string path = Touch("CommonEvent.dat", std::string(file.begin(), file.end()));

    DataFileHeader header;
    ASSERT_TRUE(DataFile_ReadHeader(file, DATAFILE_STANDARD, 'C', &header));
    EXPECT_FALSE(header.plain);
    DataFile_UnscrambleBody(file, header, path);
    EXPECT_FALSE(DataFile_VerifyBody(file, header, file.size(), path));
    EXPECT_EQ(g_exitCode, 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".broken"));
    EXPECT_NE(g_lastBox.find(path), std::string::npos);
    EXPECT_NE(g_lastBox.find("破損"), std::string::npos);
}

// Each taken name adds one more x: .broken and .brokenx exist, so the file goes to .brokenxx and
// the earlier files keep their contents.
TEST_F(DescrambleTest, BrokenRenameNeverOverwritesAnEarlierFile) {
    const std::string path = Touch("Map001.mps", "new");
    Touch("Map001.mps.broken", "first");
    Touch("Map001.mps.brokenx", "second");
    EXPECT_EQ(DataFile_RenameBroken(path), path + ".brokenxx");
    EXPECT_EQ(Slurp(path + ".broken"), "first");
    EXPECT_EQ(Slurp(path + ".brokenx"), "second");
    EXPECT_EQ(Slurp(path + ".brokenxx"), "new");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DescrambleTest, BrokenRenameGivesUpOnAFileThatCannotMove) {
    // A member of an archive has no file of its own to move.
    EXPECT_EQ(DataFile_RenameBroken((dir_ / "missing.dat").string()), "");
    // Every name taken: the retries end.
    const std::string path = Touch("a.dat", "x");
    // Seventy names, .broken followed by 0 to 69 x's, are taken, more than the retries try, so the
    // call gives up and the file stays where it was.
    std::string taken = path + ".broken";
    for (int i = 0; i < 70; ++i, taken += 'x')
        Touch(fs::path(taken).filename().string(), "old");
    EXPECT_EQ(DataFile_RenameBroken(path), "");
    EXPECT_EQ(Slurp(path), "x");
}

// Each row seals a header of the kind's own size before 77 bytes and reads it back: zero seeds or
// scrambling off give a plain header, a nonzero seed a scrambled one, even a seed equal to the
// kind letter. Either way the body must come back byte for byte and pass the check.
TEST_F(DescrambleTest, HeaderKindsAreRecognisedAsTheWriterSealsThem) {
    struct Case {
        DataFileKind kind;
        char letter;
        bool scramble;
        uint8_t seeds[3];
        bool utf8;
        bool expectPlain;
    } cases[] = {
        {DATAFILE_STANDARD, 'C', true, {0, 0, 0}, true, true},
        {DATAFILE_STANDARD, 'M', true, {5, 0, 0}, false, false},
        {DATAFILE_STANDARD, 'M', false, {5, 6, 7}, true, true},
        {DATAFILE_GAMEDAT, 'M', true, {0, 0, 0}, false, true},
        {DATAFILE_GAMEDAT, 'M', true, {1, 'M', 3}, true, false},
        {DATAFILE_MAP, 'M', true, {0, 0, 0}, true, true},
        {DATAFILE_MAP, 'M', true, {9, 9, 9}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " seeds " << int(c.seeds[0]));
        const DataFileLayout& layout = DataFile_Layout(c.kind);
        std::vector<uint8_t> file(layout.headerSize, 0);
        const std::vector<uint8_t> body = Pattern(77);
        file.insert(file.end(), body.begin(), body.end());
        DataFileSealOptions opt;
        std::copy(c.seeds, c.seeds + 3, opt.seeds);
        opt.scramble = c.scramble;
        opt.utf8 = c.utf8;
        opt.kindLetter = c.letter;
        Writer_SealDataFile(file, c.kind, opt);

        DataFileHeader h;
        ASSERT_TRUE(DataFile_ReadHeader(file, c.kind, c.letter, &h));
        EXPECT_EQ(h.plain, c.expectPlain);
        EXPECT_EQ(h.utf8, c.utf8);
        EXPECT_EQ(h.bodyStart, layout.headerSize);
        DataFile_UnscrambleBody(file, h, "x");
        EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin() + layout.headerSize));
        EXPECT_TRUE(DataFile_VerifyBody(file, h, file.size(), "x"));
        // The letter of another kind is not a plain signature.
        if (c.kind == DATAFILE_STANDARD && c.expectPlain) {
            std::vector<uint8_t> again = file;
            Writer_SealDataFile(again, c.kind, opt);
            DataFileHeader other;
            DataFile_ReadHeader(again, c.kind, c.letter == 'C' ? 'M' : 'C', &other);
            EXPECT_FALSE(other.plain);
        }
    }
    DataFileHeader h;
    // Nine bytes cannot hold a standard header, so the read fails, and without asking for an exit.
    const std::vector<uint8_t> shortFile(9, 0);
    EXPECT_FALSE(DataFile_ReadHeader(shortFile, DATAFILE_STANDARD, 'M', &h));
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(DescrambleTest, BrokenRenameFindsTheFileWhateverTheCaseOfItsName) {
    // Game data names files without minding case; the file on disk is the one moved.
    Touch("DataBase.dat", "x");
    // The name is spelled in capitals while the file on disk is DataBase.dat; a nonempty result
    // and the old name gone show the real file was moved.
    const std::string asNamed = (dir_ / "DATABASE.DAT").string();
    EXPECT_FALSE(DataFile_RenameBroken(asNamed).empty());
    EXPECT_FALSE(fs::exists(dir_ / "DataBase.dat"));
}

// A game's data file found damaged is moved aside below the game's folder
// with no link on the way followed: a map named through a folder link out
// of the game (its member read from an archive) leaves the file outside
// where it is, while a file of the game is moved.
TEST_F(DescrambleTest, BrokenRenameNeverMovesAFileThroughALinkInTheGame) {
    // The globals are put back before any check runs, so later tests never see this test's game
    // folders.
    const std::string savedBase = g_BaseDir, savedRoot = g_DataRoot, savedName = g_DataDirName;
    const fs::path game = dir_ / "game";
    fs::create_directories(game / "Data" / "MapData");
    fs::create_directories(dir_ / "outside");
    // lnk inside MapData points to a folder outside the game; victim.mps is reachable only through
    // it.
    fs::create_directory_symlink(dir_ / "outside", game / "Data" / "MapData" / "lnk");
    std::ofstream(dir_ / "outside" / "victim.mps") << "v";
    std::ofstream(game / "Data" / "MapData" / "own.mps") << "o";
    g_BaseDir = game.string() + "/";
    g_DataDirName = "Data/";
    g_DataRoot = g_BaseDir + g_DataDirName;
    const std::string throughLink = g_DataRoot + "MapData/lnk/victim.mps";
    const std::string own = g_DataRoot + "MapData/own.mps";
    const std::string outsideResult = DataFile_RenameBroken(throughLink);
    const std::string ownResult = DataFile_RenameBroken(own);
    g_BaseDir = savedBase;
    g_DataRoot = savedRoot;
    g_DataDirName = savedName;
    // The file reached through the link is left as it was with no .broken beside it, while the
    // game's own file gets the plain .broken name.
    EXPECT_EQ(outsideResult, "");
    EXPECT_TRUE(fs::exists(dir_ / "outside" / "victim.mps"));
    EXPECT_FALSE(fs::exists(dir_ / "outside" / "victim.mps.broken"));
    EXPECT_EQ(ownResult, own + ".broken");
    EXPECT_TRUE(fs::exists(own + ".broken"));
}
