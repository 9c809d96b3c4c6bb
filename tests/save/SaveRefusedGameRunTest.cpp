// Where the real player finds a slot's save, and what it does with a save it
// refuses: a game whose script reads a variable of slot 1 three times (the
// way a save menu reads its slots each time it opens) and writes what it read
// into files, played on saves put in the write folder, in the game's root
// while the game writes elsewhere, and below the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/Descramble.h"
#include "shell/ErrorReporter.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "platform/SafeFile.h"
#include "support/GameRun.h"
#include "support/SavingGame.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t Var(int n) { return 2000000 + n; }
constexpr int32_t Str(int n) { return 3000000 + n; }
constexpr int32_t kSavedValue = 11;  // variable 0 in the good save

EventCommand SetInt(int32_t target, int32_t value) { return Writer_MakeCommand({121, target, value, 0, 0x4}); }
EventCommand Wait(int32_t frames) { return Writer_MakeCommand({180, frames}); }
// Variable 0 of slot 1 into the running game's variable 0 (the only one the
// fixture game has), then its digits into the file `name` of the write folder.
std::vector<EventCommand> ReadSlotInto(const std::string& name) {
    return {Writer_MakeCommand({221, Var(0), 1, Var(0)}), Writer_MakeCommand({122, Str(0), 0, 0}, {"\\v[0]"}),
            Writer_MakeCommand({122, Str(0), 6 << 8, 0}, {name})};
}

// A shipped game: root/Data/ holds the data, the map holds nothing; a common
// event runs the script in parallel from the first frame. englishMessages 0
// or 1 gives the game language setting 1 with that option (a Japanese or an
// English interface); -1 keeps the writer's defaults.
bool WriteGame(const std::string& root, std::vector<EventCommand> script, int englishMessages = -1) {
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    if (englishMessages >= 0) {
        plan.gameDat.options[OPT_LANGUAGE] = 1;
        plan.gameDat.options[OPT_ENGLISH_MESSAGES] = static_cast<uint8_t>(englishMessages);
    }
    script.push_back(Wait(100000));
    plan.parallelScript = std::move(script);
    return Writer_WriteGameFolder(data, plan) && GameRun_WriteSavingSystemDatabase(data, plan, 1) &&
           GameRun_WriteOneColourTiles(data, 0xFF3C9A3Cu) && GameRun_WriteMap(data, plan, {});
}

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string s = TempDir::Read(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(Writer_WriteFile(path, bytes)) << path;
}

// The same save with its first body byte no longer the body marker: the body
// unscrambled and its seeds cleared, so only the marker is wrong.
std::vector<uint8_t> Damaged(std::vector<uint8_t> image) {
    if (image.size() <= 20) return image;
    const uint8_t seeds[3] = {image[0], image[3], image[9]};
    DataFile_Descramble(image, 20, image.size(), 3, seeds, DESCRAMBLE_NONE, nullptr, "save");
    image[0] = image[3] = image[9] = 0;
    image[20] = 24;
    return image;
}

// The reports the run logged, each its lines joined.
std::vector<std::string> Reports(const std::string& log) {
    std::vector<std::string> reports(1);
    size_t from = 0;
    while (from < log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == ERR_LOG_SEPARATOR) reports.emplace_back();
        else reports.back() += line + "|";
        from = end + 1;
    }
    reports.pop_back();
    return reports;
}

class SaveRefusedGameRun : public ::testing::Test {
protected:
    // A good save of slot 1 (variable 0 = 11), made by the game itself.
    static void SetUpTestSuite() {
        made_ = new TempDir();
        const std::string root = made_->Path() + "/game/";
        ASSERT_TRUE(WriteGame(root, {SetInt(Var(0), kSavedValue), Writer_MakeCommand({220, 0, 1})}));
        ASSERT_EQ(GameRun_Play(*made_, root, 30, "30"), 0) << TempDir::Read(made_->Path() + "/out.txt");
        good_ = Bytes(made_->Path() + "/Save/SaveData01.sav");
        ASSERT_GT(good_.size(), 20u) << TempDir::Read(made_->Path() + "/out.txt")
                                     << TempDir::Read(made_->Path() + "/Game_ErrorLog.txt");
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }

    // Plays the reading game with the write folder `write`; confirm is pressed
    // now and then, so a report box holds the game only a moment. `played`
    // is the folder named to the player (the root unless given).
    void Play(const std::string& write, const std::string& played = {}) {
        ASSERT_TRUE(WriteGame(root, [] {
            std::vector<EventCommand> s;
            for (const char* name : {"read1.txt", "read2.txt"})
                for (EventCommand& c : ReadSlotInto(name)) s.push_back(std::move(c));
            s.push_back(Wait(30));
            for (EventCommand& c : ReadSlotInto("read3.txt")) s.push_back(std::move(c));
            return s;
        }()));
        std::string input;
        for (int frame = 20; frame < 300; frame += 20)
            input += "@" + std::to_string(frame) + " key Return down\n@" + std::to_string(frame + 2) + " key Return up\n";
        const std::string script = dir.Write("input.txt", input);
        ASSERT_EQ(GameRun_Play(dir, played.empty() ? root : played, 300, "300",
                               "VORN_INPUT='" + script + "' VORN_WRITE_DIR='" + write + "'"),
                  0)
            << TempDir::Read(dir.Path() + "/out.txt");
        for (const char* name : {"read1.txt", "read2.txt", "read3.txt"}) {
            ASSERT_TRUE(fs::exists(write + name)) << name << "\n" << TempDir::Read(dir.Path() + "/out.txt");
            reads.push_back(TempDir::Read(write + name));
        }
        reports = Reports(TempDir::Read(write + "Game_ErrorLog.txt"));
    }

    static bool SaysRenamed(const std::string& report) {
        return report.find("renamed") != std::string::npos || report.find("置き換え") != std::string::npos;
    }
    static bool SaysLeftInPlace(const std::string& report) {
        return report.find("left where it is") != std::string::npos ||
               report.find("そのままにしました") != std::string::npos;
    }
    // Every file below folder whose name holds ".broken".
    static std::vector<std::string> SetAside(const std::string& folder) {
        std::vector<std::string> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().find(".broken") != std::string::npos)
                found.push_back(it->path().string());
        return found;
    }

    static inline TempDir* made_ = nullptr;
    static inline std::vector<uint8_t> good_;

    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    std::vector<std::string> reads;
    std::vector<std::string> reports;
};

}  // namespace

// A damaged save in the game's root, while the game writes into a folder of
// its own: the file is not the player's to move. It is told of once, as left
// where it is (never as renamed), stays as it was, and the slot reads as
// empty every time.
TEST_F(SaveRefusedGameRun, ADamagedSaveOutsideTheWriteFolderIsToldOnceAndLeftAlone) {
    const std::vector<uint8_t> damaged = Damaged(good_);
    Put(root + "Save/SaveData01.sav", damaged);
    Play(write);
    EXPECT_EQ(reads, (std::vector<std::string>{"0", "0", "0"}));
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_FALSE(SaysRenamed(reports[0])) << reports[0];
    EXPECT_TRUE(SaysLeftInPlace(reports[0])) << reports[0];
    EXPECT_NE(reports[0].find("Save/SaveData01.sav"), std::string::npos) << reports[0];
    EXPECT_EQ(Bytes(root + "Save/SaveData01.sav"), damaged);
    EXPECT_TRUE(SetAside(dir.Path()).empty());
}

// The same save in the write folder is the player's own: it is renamed to
// ".broken" and the report says so, once; the slot is empty after.
TEST_F(SaveRefusedGameRun, ADamagedSaveInTheWriteFolderIsRenamedAndToldSo) {
    Put(write + "Save/SaveData01.sav", Damaged(good_));
    Play(write);
    EXPECT_EQ(reads, (std::vector<std::string>{"0", "0", "0"}));
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_TRUE(SaysRenamed(reports[0])) << reports[0];
    EXPECT_FALSE(fs::exists(write + "Save/SaveData01.sav"));
    EXPECT_EQ(SetAside(dir.Path()), std::vector<std::string>{write + "Save/SaveData01.sav.broken"});
}

// Saves come from the write folder and the game's root, never from below the
// data folder: a save there leaves the slot empty, without a report, while the
// same save in the root loads.
TEST_F(SaveRefusedGameRun, ASaveBelowTheDataFolderIsNoSaveButOneInTheRootIs) {
    struct Case {
        const char* where;
        const char* file;  // below the root
        const char* read;
    } cases[] = {
        {"data folder", "Data/Save/SaveData01.sav", "0"},
        {"root", "Save/SaveData01.sav", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(root);
        fs::remove_all(write);
        reads.clear();
        Put(root + c.file, good_);
        Play(write);
        EXPECT_EQ(reads, (std::vector<std::string>{c.read, c.read, c.read}));
        EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
        EXPECT_EQ(Bytes(root + c.file), good_);
    }
}

// A data folder played on its own is its own root, and the player never
// writes below it: its Save/ holds no save of the slots (the slot reads as
// empty, without a report), while the write folder's save loads.
TEST_F(SaveRefusedGameRun, ADataFolderPlayedOnItsOwnReadsSavesFromTheWriteFolderOnly) {
    struct Case {
        const char* where;
        bool inWriteFolder;  // else below the data folder
        const char* read;
    } cases[] = {
        {"the data folder's Save/", false, "0"},
        {"the write folder's Save/", true, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove_all(root);
        fs::remove_all(write);
        reads.clear();
        const std::string file = (c.inWriteFolder ? write : root + "Data/") + "Save/SaveData01.sav";
        Put(file, good_);
        Play(write, root + "Data/");
        EXPECT_EQ(reads, (std::vector<std::string>{c.read, c.read, c.read}));
        EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
        EXPECT_EQ(Bytes(file), good_);
    }
}

// A save that cannot be written: the report's file line says why in the
// interface's language. The write folder's "Save" is a plain file, so the
// save's folder cannot be made there.
TEST(SaveWriteFailureGameRun, TheReasonIsGivenInTheInterfaceLanguage) {
    const std::string japanese = "通常のファイルまたはフォルダが必要な場所に、別の種類のものがあります";
    const std::string english = "not a regular file or folder where one is needed";
    struct Case {
        bool englishMessages;
        const char* title;
        const std::string& reason;
    } cases[] = {
        {false, "エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください", japanese},
        {true, "ERROR: Saved data could not be saved, please check file access permissions.", english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.englishMessages ? "English" : "Japanese");
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string write = dir.Path() + "/write/";
        ASSERT_TRUE(WriteGame(root, {SetInt(Var(0), kSavedValue), Writer_MakeCommand({220, 0, 1})}, c.englishMessages ? 1 : 0));
        Put(write + "Save", {1, 2, 3});
        std::string input;
        for (int frame = 20; frame < 120; frame += 20)
            input += "@" + std::to_string(frame) + " key Return down\n@" + std::to_string(frame + 2) + " key Return up\n";
        const std::string script = dir.Write("input.txt", input);
        ASSERT_EQ(GameRun_Play(dir, root, 120, "120", "VORN_INPUT='" + script + "' VORN_WRITE_DIR='" + write + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::vector<std::string> reports = Reports(TempDir::Read(write + "Game_ErrorLog.txt"));
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        const std::string& report = reports[0];
        EXPECT_EQ(report.rfind(std::string(c.title) + "|", 0), 0u) << report;
        EXPECT_NE(report.find(write + "Save/SaveData01.sav (" + c.reason + ")|"), std::string::npos) << report;
        // No reason of the other language, nor any of the English ones in a
        // Japanese interface.
        if (!c.englishMessages) {
            for (SafeFileError e : {SAFE_BAD_NAME, SAFE_NOT_FOUND, SAFE_LINK, SAFE_NOT_FILE, SAFE_TOO_LARGE, SAFE_EXISTS,
                                    SAFE_IO})
                EXPECT_EQ(report.find(SafeFile_ErrorText(e)), std::string::npos) << report;
        } else {
            EXPECT_EQ(report.find(japanese), std::string::npos) << report;
        }
    }
}

namespace {

// The string variable 0 made `doublings` times twice as long from "ab".
std::vector<EventCommand> LongString(int doublings) {
    std::vector<EventCommand> s = {Writer_MakeCommand({122, Str(0), 0, 0}, {"ab"})};
    for (int i = 0; i < doublings; ++i) s.push_back(Writer_MakeCommand({122, Str(0), 1 | (1 << 8), Str(0)}, {""}));
    return s;
}

EventCommand Save(int slot) { return Writer_MakeCommand({220, 0, slot}); }

// Plays the game for `frames` frames with confirm pressed now and then (a
// report box holds the game only a moment); `env` adds settings.
void PlayConfirming(const TempDir& dir, const std::string& root, const std::string& write, int frames,
                    const std::string& env) {
    std::string input;
    for (int frame = 20; frame < frames; frame += 20)
        input += "@" + std::to_string(frame) + " key Return down\n@" + std::to_string(frame + 2) + " key Return up\n";
    const std::string script = dir.Write("input.txt", input);
    ASSERT_EQ(GameRun_Play(dir, root, frames, std::to_string(frames),
                           "VORN_INPUT='" + script + "' VORN_WRITE_DIR='" + write + "' " + env),
              0)
        << TempDir::Read(dir.Path() + "/out.txt");
}

// Commands at indent 1 between a counted loop's head and its end.
std::vector<EventCommand> Repeat(int times, std::vector<EventCommand> body) {
    std::vector<EventCommand> s = {Writer_MakeCommand({179, times})};
    for (EventCommand& c : body) {
        c.indent = 1;
        s.push_back(std::move(c));
    }
    s.push_back(Writer_MakeCommand({498}));
    return s;
}

void Append(std::vector<EventCommand>& to, std::vector<EventCommand> more) {
    for (EventCommand& c : more) to.push_back(std::move(c));
}

EventCommand CopyText(int32_t to, int32_t from) { return Writer_MakeCommand({122, to, 1, from}, {""}); }
EventCommand SetText(int32_t to, const std::string& text) { return Writer_MakeCommand({122, to, 0, 0}, {text}); }

// Variable 0 of each slot into read<slot>.txt of the write folder.
std::vector<EventCommand> ReadSlots(std::initializer_list<int> slots) {
    std::vector<EventCommand> r;
    for (int slot : slots) {
        r.push_back(Writer_MakeCommand({221, Var(0), slot, Var(0)}));
        r.push_back(Writer_MakeCommand({122, Str(0), 0, 0}, {"\\v[0]"}));
        r.push_back(Writer_MakeCommand({122, Str(0), 6 << 8, 0}, {"read" + std::to_string(slot) + ".txt"}));
    }
    return r;
}

// The reports that begin with `title`.
std::vector<std::string> ReportsTitled(const std::vector<std::string>& reports, const std::string& title) {
    std::vector<std::string> found;
    for (const std::string& r : reports)
        if (r.rfind(title + "|", 0) == 0) found.push_back(r);
    return found;
}

}  // namespace

// A game saving into its three slots thousands of times a run, each save a
// few KB, then a few MB: every save is written, without a report, and a later
// run reads each slot as last saved. The quota is a sixty-fourth of the
// default, so that a charge of the whole of every rewrite would show (the
// saves write over 100 MiB in all; the slots hold about 12 MiB at most).
TEST(SaveQuotaGameRun, ThousandsOfSavesIntoTheGamesSlotsAreAllWritten) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    // A frame's wait after every fifteen saves: a script writing this much
    // without a wait is held by the work meter frame after frame and taken
    // for an endless loop, and a flush is charged the time the disk took, so
    // fifteen must fit a frame on a disk whose flushes take 20 ms.
    std::vector<EventCommand> fifteen;
    for (int i = 0; i < 5; ++i) Append(fifteen, {Save(1), Save(2), Save(3)});
    fifteen.push_back(Wait(1));
    std::vector<EventCommand> s = Repeat(80, fifteen);
    // Saves of 4 MiB and of 2 MiB.
    s.push_back(SetText(Str(1), "ab"));
    for (int i = 0; i < 20; ++i) s.push_back(Writer_MakeCommand({122, Str(1), 1 | (1 << 8), Str(1)}, {""}));
    Append(s, Repeat(10, {CopyText(Str(0), Str(1)), Save(1), Save(2), Save(3), SetText(Str(0), ""), Save(2), Wait(1)}));
    s.push_back(SetText(Str(1), ""));
    s.push_back(SetInt(Var(0), 7));
    Append(s, {Save(1), Save(2), Save(3)});
    ASSERT_TRUE(WriteGame(root, s));
    PlayConfirming(dir, root, write, 200, "VORN_WRITE_QUOTA_MB=16");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");

    ASSERT_TRUE(WriteGame(root, ReadSlots({1, 2, 3})));
    PlayConfirming(dir, root, write, 40, "");
    for (int slot : {1, 2, 3}) EXPECT_EQ(TempDir::Read(write + "read" + std::to_string(slot) + ".txt"), "7") << slot;
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
}

// Every byte a game makes the player write stays inside the quota, saves
// included. With a quota of 1 MiB, three small slots, one of them grown a
// little, and files that take exactly what is left: a rewrite that adds no
// block is written at the full quota; a save that would grow its file past
// the quota, a slot variable into a new slot, and a slot variable whose
// frame-end write would grow its file are refused, each told once by a report
// that leads with the reason; every old slot file stays whole, and the game
// goes on.
TEST(SaveQuotaGameRun, GrowthPastTheQuotaIsRefusedAndEveryOldSaveStaysWhole) {
    constexpr uint32_t kRed = 0xFFE02020u;
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    // Twenty string variables from the start, so that a save's size is the
    // same whenever they are empty.
    std::vector<EventCommand> s = {SetText(Str(19), ""), SetInt(Var(0), 1), Save(1), Save(2), Save(3)};
    // Growth within what is left is written.
    Append(s, LongString(11));  // 4 KiB
    Append(s, {SetInt(Var(0), 5), Save(2), SetText(Str(0), "")});
    // Files of 128, 64, ... 1 blocks, each written when it fits: what is left
    // afterwards is nothing.
    s.push_back(SetText(Str(12), "ab"));
    for (int i = 0; i < 11; ++i) s.push_back(Writer_MakeCommand({122, Str(12), 1 | (1 << 8), Str(12)}, {""}));
    for (int k = 13; k <= 19; ++k) {
        s.push_back(CopyText(Str(k), Str(k - 1)));
        s.push_back(Writer_MakeCommand({122, Str(k), 1 | (1 << 8), Str(k - 1)}, {""}));
    }
    for (int k = 19; k >= 12; --k)
        s.push_back(Writer_MakeCommand({122, Str(k), 6 << 8, 0}, {"fill" + std::to_string(k) + ".txt"}));
    for (int k = 12; k <= 19; ++k) s.push_back(SetText(Str(k), ""));
    // A rewrite of the same size at the full quota.
    Append(s, {SetInt(Var(0), 2), Save(3)});
    // Growth past it, by a save and by slot variables.
    Append(s, LongString(15));  // 64 KiB
    Append(s, {SetInt(Var(0), 3), Save(1), Writer_MakeCommand({222, Var(0), 4, Var(0)}),
               Writer_MakeCommand({222, Str(0), 3, Str(0)}), Wait(1),
               GameRun_ShowPicture(1, 100, 100, "Picture/red.png")});
    ASSERT_TRUE(WriteGame(root, s));
    ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/red.png", 20, 20, [](int, int) { return kRed; }));
    PlayConfirming(dir, root, write, 300, "VORN_WRITE_QUOTA_MB=1");

    EXPECT_EQ(fs::file_size(write + "fill19.txt"), 1u << 19);
    EXPECT_FALSE(fs::exists(write + "Save/SaveData04.sav"));
    const std::vector<std::string> reports = Reports(TempDir::Read(write + "Game_ErrorLog.txt"));
    const std::string title =
        "エラー：ゲームが書き込める量の上限に達したため、セーブデータを保存できませんでした（1回の起動で1MiBまで、VORN_WRITE_QUOTA_MBで上げられます）";
    const std::vector<std::string> refused = ReportsTitled(reports, title);
    // The save, the slot variable's new slot, and the frame-end write, which
    // tells of the slot that grew (the new slot was told of already).
    ASSERT_EQ(refused.size(), 3u) << ::testing::PrintToString(reports);
    EXPECT_EQ(refused[0].rfind(title + "|" + write + "Save/SaveData01.sav|", 0), 0u) << refused[0];
    EXPECT_NE(refused[0].find("コモンEv"), std::string::npos) << refused[0];
    EXPECT_EQ(refused[1].rfind(title + "|" + write + "Save/SaveData04.sav|", 0), 0u) << refused[1];
    EXPECT_EQ(refused[2].rfind(title + "|" + write + "Save/SaveData03.sav|", 0), 0u) << refused[2];
    EXPECT_TRUE(ReportsTitled(reports, "エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください").empty())
        << ::testing::PrintToString(reports);
    const Surface frame = GameRun_ReadFrame(GameRun_FramePath(dir, 300));
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.At(110, 110), kRed) << "the game did not go on";

    // A fresh run, its own quota: each slot as its last written save left it.
    ASSERT_TRUE(WriteGame(root, ReadSlots({1, 2, 3, 4})));
    PlayConfirming(dir, root, write, 40, "");
    EXPECT_EQ(TempDir::Read(write + "read1.txt"), "1");
    EXPECT_EQ(TempDir::Read(write + "read2.txt"), "5");
    EXPECT_EQ(TempDir::Read(write + "read3.txt"), "2");
    EXPECT_EQ(TempDir::Read(write + "read4.txt"), "0");
}

// Strings near their 256 MiB total (36 of 7 MiB and a bit, 252 MiB) saved
// into a slot: the save is written and, in a new run, each string read back
// from the slot is the one saved.
TEST(SaveSizeGameRun, StringsNearTheirTotalAreSavedAndReadBackInANewRun) {
    constexpr int kStrings = 36;
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    std::vector<EventCommand> s = {SetText(Str(0), "abcdefg")};
    for (int i = 0; i < 20; ++i) s.push_back(Writer_MakeCommand({122, Str(0), 1 | (1 << 8), Str(0)}, {""}));
    for (int i = 1; i < kStrings; ++i) {
        s.push_back(CopyText(Str(i), Str(0)));
        s.push_back(Writer_MakeCommand({122, Str(i), 1 << 8, 0}, {"#" + std::to_string(i)}));
        // A frame's wait after each copy, as a game building this much
        // would: without one the work meter holds it frame after frame and
        // takes it for an endless loop.
        s.push_back(Wait(1));
    }
    Append(s, {Writer_MakeCommand({122, Str(0), 1 << 8, 0}, {"#0"}), Save(1)});
    ASSERT_TRUE(WriteGame(root, s));
    PlayConfirming(dir, root, write, 60, "");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
    EXPECT_GT(fs::file_size(write + "Save/SaveData01.sav"), uint64_t{250} << 20);

    // Each string of the slot into string variable 40, then into a file.
    std::vector<EventCommand> r;
    for (int i = 0; i < kStrings; ++i) {
        r.push_back(Writer_MakeCommand({221, Str(40), 1, Str(i)}));
        r.push_back(Writer_MakeCommand({122, Str(40), 6 << 8, 0}, {"s" + std::to_string(i) + ".txt"}));
        r.push_back(Wait(1));
    }
    ASSERT_TRUE(WriteGame(root, r));
    PlayConfirming(dir, root, write, 60, "");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
    std::string base;
    for (int i = 0; i < (1 << 20); ++i) base += "abcdefg";
    for (int i = 0; i < kStrings; ++i) {
        const std::string got = TempDir::Read(write + "s" + std::to_string(i) + ".txt");
        EXPECT_EQ(got.size(), base.size() + 1 + std::to_string(i).size()) << i;
        EXPECT_TRUE(got == base + "#" + std::to_string(i)) << i;
        fs::remove(write + "s" + std::to_string(i) + ".txt");
    }
}

namespace {

// The code of a cell of the variable database.
constexpr int32_t DbCell(int type, int data, int item) { return 1100000000 + type * 1000000 + data * 100 + item; }

// The game's variable database: `types` types of the items `kinds` names
// ("N" a number, "S" a text), one row each.
bool WriteVariableDatabase(const std::string& root, int types, const std::string& kinds) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
    for (int t = 0; t < types; ++t) Writer_AddType(db, "T" + std::to_string(t), kinds, 1);
    return Writer_WriteDatabase(root + "Data/BasicData/", "CDataBase", db);
}

// Each code of slot 1 into the file p<i>.txt of the write folder.
std::vector<EventCommand> ReadSlotCodes(const std::vector<int32_t>& codes) {
    std::vector<EventCommand> r;
    for (size_t i = 0; i < codes.size(); ++i) {
        r.push_back(Writer_MakeCommand({221, Var(0), 1, codes[i]}));
        r.push_back(Writer_MakeCommand({122, Str(0), 0, 0}, {"\\v[0]"}));
        r.push_back(Writer_MakeCommand({122, Str(0), 6 << 8, 0}, {"p" + std::to_string(i) + ".txt"}));
    }
    return r;
}

}  // namespace

// Games whose variable database holds as many rows as its bounds let a script
// reach, saved into slot 1 and read back from it in a new run: every value as
// saved, no report in either run. Their records take more memory than their
// bytes in the file: 32 types of 100 numbers, each lengthened to row 9,999
// (320,000 rows of 544 bytes, 166 MiB; a save of 128 MB); 100 types of one
// number each lengthened alike (a million rows of 160 bytes, 153 MiB, in a
// save of 4 MB).
TEST(SaveSizeGameRun, VariableDatabasesAtTheirRowBoundAreSavedAndReadBackInANewRun) {
    const struct Case {
        int types;
        int items;
        uint64_t leastFileBytes;
    } cases[] = {{32, 100, 128000000}, {100, 1, 4000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        const std::string write = dir.Path() + "/write/";
        const int last = c.items - 1;
        std::vector<EventCommand> s;
        for (int t = 0; t < c.types; ++t) {
            s.push_back(SetInt(DbCell(t, 9999, last), 1000 + t));
            s.push_back(SetInt(DbCell(t, 4321, 0), -t));
        }
        Append(s, {SetInt(Var(0), 123), Save(1)});
        ASSERT_TRUE(WriteGame(root, s));
        ASSERT_TRUE(WriteVariableDatabase(root, c.types, std::string(static_cast<size_t>(c.items), 'N')));
        PlayConfirming(dir, root, write, 20, "");
        EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
        ASSERT_TRUE(fs::exists(write + "Save/SaveData01.sav"));
        EXPECT_GT(fs::file_size(write + "Save/SaveData01.sav"), c.leastFileBytes);

        const int top = c.types - 1;
        const std::vector<int32_t> codes = {Var(0),
                                            DbCell(0, 9999, last),
                                            DbCell(top / 2, 9999, last),
                                            DbCell(top, 9999, last),
                                            DbCell(top, 4321, 0),
                                            DbCell(top, 9998, last),
                                            DbCell(top, 0, last)};
        // A row the game made holds the item's initial value (the writer's
        // 7 per item), the row of the game's file its own (100 a row plus
        // the item).
        const std::vector<std::string> expected = {"123",
                                                   "1000",
                                                   std::to_string(1000 + top / 2),
                                                   std::to_string(1000 + top),
                                                   std::to_string(-top),
                                                   std::to_string(7 * last),
                                                   std::to_string(last)};
        ASSERT_TRUE(WriteGame(root, ReadSlotCodes(codes)));
        PlayConfirming(dir, root, write, 20, "");
        EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
        for (size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(TempDir::Read(write + "p" + std::to_string(i) + ".txt"), expected[i]) << i;
        EXPECT_TRUE(fs::exists(write + "Save/SaveData01.sav"));
        EXPECT_FALSE(fs::exists(write + "Save/SaveData01.sav.broken"));
    }
}

// A state past what any save may hold: 25 types of 100 texts lengthened to row
// 9,999, a quarter of a million rows of 3,296 bytes in memory (786 MiB, past
// what a load may build, in a file of only 125 MB). The save is refused when
// written, with one report that says it is too large and where, the slot's old
// file whole; the game goes on, and a new run reads the old save.
TEST(SaveSizeGameRun, AStatePastWhatALoadMayBuildIsRefusedWhenWrittenItsOldFileWhole) {
    constexpr uint32_t kRed = 0xFFE02020u;
    constexpr int kTypes = 25;
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    std::vector<EventCommand> s = {SetInt(Var(0), 11), Save(1)};
    // A frame's wait after every second type: the rows each lengthening makes
    // draw about a third of a frame's work meter (10,000 rows of 150 units and
    // 3,172 bytes of cells at 2 units a byte: 64,940,000), and a script that
    // draws the meter in three frames in a row without a wait is taken for
    // an endless loop.
    for (int t = 0; t < kTypes; ++t) {
        s.push_back(SetInt(DbCell(t, 9999, 0), 5));
        if (t % 2 == 1) s.push_back(Writer_MakeCommand({180, 1}));
    }
    Append(s, {SetInt(Var(0), 22), Save(1), GameRun_ShowPicture(1, 100, 100, "Picture/red.png")});
    ASSERT_TRUE(WriteGame(root, s));
    ASSERT_TRUE(WriteVariableDatabase(root, kTypes, "N" + std::string(99, 'S')));
    ASSERT_TRUE(GameRun_WriteImage(root + "Data/Picture/red.png", 20, 20, [](int, int) { return kRed; }));
    PlayConfirming(dir, root, write, 60, "");
    const std::vector<std::string> reports = Reports(TempDir::Read(write + "Game_ErrorLog.txt"));
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    const std::string title = "エラー：セーブデータが大きすぎるため保存できませんでした（読み込むときに要るメモリがプレイヤーの上限を超えます）";
    EXPECT_EQ(reports[0].rfind(title + "|" + write + "Save/SaveData01.sav|", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("コモンEv"), std::string::npos) << reports[0];
    const Surface frame = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.At(110, 110), kRed) << "the game did not go on";
    EXPECT_LT(fs::file_size(write + "Save/SaveData01.sav"), uint64_t{1} << 20);

    ASSERT_TRUE(WriteGame(root, ReadSlotCodes({Var(0)})));
    fs::remove(write + "Game_ErrorLog.txt");
    PlayConfirming(dir, root, write, 20, "");
    EXPECT_EQ(TempDir::Read(write + "p0.txt"), "11");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
}

// A save larger than any this player writes, found in the write folder: it
// is told of once as too large and left as it is (never set aside as
// damaged), and its slot reads as empty.
TEST_F(SaveRefusedGameRun, ASaveLargerThanAnyThePlayerWritesIsToldOfAndLeftAsItIs) {
    const std::string path = write + "Save/SaveData01.sav";
    Put(path, good_);
    const uint64_t size = (uint64_t{512} << 20) + 1;
    fs::resize_file(path, size);  // sparse: nothing is written
    Play(write);
    EXPECT_EQ(reads, (std::vector<std::string>{"0", "0", "0"}));
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_EQ(reports[0].rfind("セーブデータが大きすぎるため読み込めませんでした|ファイルはそのままにしました：" + path + "|", 0), 0u)
        << reports[0];
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_TRUE(SetAside(dir.Path()).empty());
}

// The same save larger than any the player writes (600 MiB, sparse), read
// by the game and told of as left where it is; then the game saves into its
// slot. The file is not written over: it is set aside under a free name in
// the save folder, every byte kept, and a report names where. The slot holds
// the game's save, which a new run reads.
TEST_F(SaveRefusedGameRun, ASaveTooLargeToLoadIsSetAsideWhenTheGameSavesIntoItsSlot) {
    const std::string path = write + "Save/SaveData01.sav";
    Put(path, good_);
    const uint64_t size = uint64_t{600} << 20;
    fs::resize_file(path, size);  // sparse: nothing is written
    std::vector<EventCommand> s = ReadSlotInto("read1.txt");
    s.push_back(SetInt(Var(0), 22));
    s.push_back(Writer_MakeCommand({220, 0, 1}));
    for (EventCommand& c : ReadSlotInto("read2.txt")) s.push_back(std::move(c));
    ASSERT_TRUE(WriteGame(root, s));
    std::string input;
    for (int frame = 20; frame < 200; frame += 20)
        input += "@" + std::to_string(frame) + " key Return down\n@" + std::to_string(frame + 2) + " key Return up\n";
    const std::string script = dir.Write("input.txt", input);
    ASSERT_EQ(GameRun_Play(dir, root, 200, "200", "VORN_INPUT='" + script + "' VORN_WRITE_DIR='" + write + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(TempDir::Read(write + "read1.txt"), "0");
    EXPECT_EQ(TempDir::Read(write + "read2.txt"), "22");
    reports = Reports(TempDir::Read(write + "Game_ErrorLog.txt"));
    ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
    EXPECT_EQ(reports[0].rfind("セーブデータが大きすぎるため読み込めませんでした|ファイルはそのままにしました：" + path + "|", 0), 0u)
        << reports[0];
    const std::string kept = path + ".tooLarge";
    EXPECT_EQ(reports[1].rfind("読み込めなかったセーブデータは上書きせずに残しました|ファイル名を次のように変更しました：" + kept + "|", 0), 0u)
        << reports[1];
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::file_size(kept), size);
    std::ifstream in(kept, std::ios::binary);
    std::vector<uint8_t> head(good_.size());
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, good_);
    EXPECT_LT(fs::file_size(path), uint64_t{1} << 20);

    ASSERT_TRUE(WriteGame(root, ReadSlotInto("read3.txt")));
    fs::remove(write + "Game_ErrorLog.txt");
    ASSERT_EQ(GameRun_Play(dir, root, 30, "30", "VORN_WRITE_DIR='" + write + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(TempDir::Read(write + "read3.txt"), "22");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
    EXPECT_EQ(fs::file_size(kept), size);
}
