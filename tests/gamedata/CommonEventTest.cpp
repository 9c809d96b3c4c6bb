#include <gtest/gtest.h>

#include <filesystem>

#include "GameFolderFixture.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "platform/Format.h"
#include "writer/ByteWriter.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

CommonEventData Sample(int i) {
    CommonEventData ce;
    ce.id = i;
    ce.name = "イベント" + std::to_string(i);
    ce.trigger = 0x12;
    ce.conditionVar = 1600005;
    ce.conditionValue = -7;
    ce.optionByte1 = 4;
    ce.optionByte2 = 9;
    ce.commands = {Writer_MakeCommand({101, 1}, {"こんにちは"}), Writer_MakeCommand({0})};
    ce.commands[0].moveRoutes.emplace_back();
    ce.commands[0].moveRoutes[0].commands.push_back(MoveCommand{2, {1}, "t"});
    ce.extraBytes = {1, 2, 3};
    ce.extraText = "extra";
    ce.textList = std::vector<std::string>(13, "a");
    ce.byteList = {1, 2};
    ce.textLists = {{"x", "y"}, {}, {"z"}};
    ce.intLists = std::vector<std::vector<int32_t>>(12, {5, -6});
    ce.intList = {1, 2, 3, 4, 5, 6};
    ce.block3Int = 33;
    ce.slotTexts[0] = "slot0";
    ce.slotTexts[99] = "slot99";
    ce.block4Text = "b4";
    ce.block5Text = "b5";
    ce.returnSlot = 12;
    return ce;
}

// What a record of the given layout reads back as, read over `before`: the
// block-2 lists are reset, fields of blocks the file lacks keep their values.
void ExpectRead(const CommonEventData& got, const CommonEventData& stored, int lastBlock,
                const CommonEventData& before) {
    EXPECT_EQ(got.name, stored.name);
    EXPECT_EQ(got.trigger, stored.trigger);
    EXPECT_EQ(got.conditionVar, stored.conditionVar);
    EXPECT_EQ(got.conditionValue, stored.conditionValue);
    EXPECT_EQ(got.optionByte2, stored.optionByte2);
    ASSERT_EQ(got.commands.size(), stored.commands.size());
    EXPECT_EQ(got.commands[0].stringArgs, stored.commands[0].stringArgs);
    ASSERT_EQ(got.commands[0].moveRoutes.size(), 1u);
    EXPECT_EQ(got.commands[0].moveRoutes[0].commands[0].text, "t");
    EXPECT_EQ(got.commands.back().Code(), -1);
    EXPECT_EQ(got.extraBytes, stored.extraBytes);
    EXPECT_EQ(got.extraText, stored.extraText);
    const CommonEventData fresh;
    if (lastBlock >= 2) {
        EXPECT_EQ(got.textList, stored.textList);
        EXPECT_EQ(got.byteList, (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));  // never shrinks below 10
        EXPECT_EQ(got.textLists.size(), 10u);
        EXPECT_EQ(got.textLists[0], stored.textLists[0]);
        EXPECT_EQ(got.intLists, stored.intLists);
        EXPECT_EQ(got.intList, stored.intList);
    } else {
        EXPECT_EQ(got.textList, fresh.textList);
        EXPECT_EQ(got.intList, fresh.intList);
    }
    EXPECT_EQ(got.block3Int, (lastBlock >= 3 ? stored : before).block3Int);
    EXPECT_EQ(got.slotTexts[0], (lastBlock >= 3 ? stored : before).slotTexts[0]);
    EXPECT_EQ(got.block4Text, (lastBlock >= 4 ? stored : before).block4Text);
    EXPECT_EQ(got.block5Text, (lastBlock >= 5 ? stored : before).block5Text);
    EXPECT_EQ(got.returnSlot, (lastBlock >= 5 ? stored : before).returnSlot);
}

class CommonEventFileTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        g_CommonEvents.assign(1, CommonEventData{});
        g_CommonEventNameMap.clear();
        Gamedata_Release(GD_HOLD_COMMON_FILES);
    }
    static constexpr const char* kFile = "BasicData/CommonEvent.dat";
};

TEST_F(CommonEventFileTest, EveryLayoutRoundTrips) {
    const std::vector<CommonEventData> list = {Sample(0), Sample(1), Sample(2)};
    const uint8_t seeds[3] = {17, 0, 200};
    for (int lastBlock = 1; lastBlock <= 5; ++lastBlock) {
        for (bool scrambled : {false, true}) {
            for (bool utf8 : {true, false}) {
                SCOPED_TRACE(testing::Message() << "layout " << lastBlock << " scrambled " << scrambled << " utf8 " << utf8);
                CommonEventWriteOptions o;
                o.lastBlock = lastBlock;
                o.version = lastBlock == 5 ? 0xC9 : 0x8F;
                o.closing = lastBlock == 1 ? 0x8F : 0x90;
                o.seal.utf8 = utf8;
                if (scrambled) std::copy(seeds, seeds + 3, o.seal.seeds);
                Put(kFile, Writer_CommonEventFile(list, o));
                CommonEventData old = Sample(9);
                old.block3Int = 1;
                old.slotTexts[0] = "old";
                old.block4Text = old.block5Text = "old";
                old.returnSlot = 99;
                g_CommonEvents.assign(7, old);  // surplus entries go, the rest are read over
                ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
                ASSERT_EQ(g_CommonEvents.size(), 3u);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(g_CommonEvents[i].id, i);
                    ExpectRead(g_CommonEvents[i], list[i], lastBlock, old);
                }
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(g_CommonEventNameMap.at("イベント2"), 2);
            }
        }
    }
}

TEST_F(CommonEventFileTest, OneCommandEndsAsMinusOneAndNamesMapToTheHigherIndex) {
    std::vector<CommonEventData> list(3);
    for (auto& ce : list) ce.commands = {Writer_MakeCommand({150, 4})};
    list[0].name = "same";
    list[2].name = "same";
    Put(kFile, Writer_CommonEventFile(list));
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    EXPECT_EQ(g_CommonEvents[0].commands.size(), 1u);
    EXPECT_EQ(g_CommonEvents[0].commands[0].intArgs, (std::vector<int32_t>{-1, 4}));
    EXPECT_EQ(g_CommonEventNameMap.size(), 1u);
    EXPECT_EQ(g_CommonEventNameMap.at("same"), 2);
}

TEST_F(CommonEventFileTest, UnknownBlockBytesWarnAndGoOn) {
    // Block byte 0x93 after block 1 warns and reads block 2; after block 2 it
    // warns and ends the record.
    const CommonEventData ce = Sample(0);
    ByteWriter w;
    Writer_CommonEventRecord(w, ce, 2);
    std::vector<uint8_t> rec = w.Take();
    rec.back() = 0x93;  // block 2's byte
    // block 1's byte sits right before block 2: find it by writing block 1 alone
    ByteWriter b1;
    Writer_CommonEventRecord(b1, ce, 1);
    rec[b1.Size() - 1] = 0x93;
    g_DataReader.Reset(rec);
    g_DataReader.SetStringsUtf8(true);
    CommonEventData got;
    ASSERT_TRUE(got.Read());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(got.intList, ce.intList);
    EXPECT_TRUE(g_DataReader.AtEnd());
}

TEST_F(CommonEventFileTest, RefusedAndDamagedFilesAreReported) {
    const std::vector<uint8_t> good = Writer_CommonEventFile({Sample(0), Sample(1)});
    struct Case {
        const char* what;
        size_t at;  // byte to change; SIZE_MAX: none
        uint8_t value;
        int result;
    } cases[] = {
        {"unknown version byte", 10, 0x50, 0},
        {"record start byte 0", 15, 0, 0},
        {"closing byte", SIZE_MAX - 1, 0x77, 0},
        {"negative count", 14, 0x80, 0},
        {"count far beyond the bytes", 14, 0x7F, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.at == SIZE_MAX - 1 ? bytes.size() - 1 : c.at] = c.value;
        Put(kFile, bytes);
        boxes.clear();
        EXPECT_EQ(CommonEvent_LoadFile(kFile), c.result);
        EXPECT_EQ(boxes.size(), 1u);
    }
    boxes.clear();
    EXPECT_EQ(CommonEvent_LoadFile("BasicData/Missing.dat"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].caption.c_str(), Msg_Translate("読み込みエラー"));
}

// A file of one event more than the list may hold, each record whole (the
// shortest layout, so the file is small): refused from its count with a box
// that says it is too large and names the bound, before any record is built;
// the list is left as it was.
TEST_F(CommonEventFileTest, MoreEventsThanTheListHoldsAreRefusedAsTooLarge) {
    CommonEventWriteOptions o;
    o.lastBlock = 1;
    Put(kFile, Writer_CommonEventFileWithCopies({}, CommonEventData(), CE_MAX_ENTRIES + 1, o));
    g_CommonEvents.assign(3, CommonEventData{});
    g_CommonEvents[2].name = "kept";
    const int64_t held = Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS);
    EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].caption.c_str(), Msg_Translate("読み込みエラー"));
    EXPECT_EQ(boxes[0].text,
              Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。\r\n"
                                       "コモンイベントは%d個までです（このファイルは%d個）。"),
                         (g_DataDirName + kFile).c_str(), 100000, 100001));
    ASSERT_EQ(g_CommonEvents.size(), 3u);
    EXPECT_EQ(g_CommonEvents[2].name, "kept");
    EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), held);
}

TEST_F(CommonEventFileTest, NoCommandsRefusesTheRecord) {
    ByteWriter w;
    w.Bytes(std::string(10, '\0')).U8(0x90).I32(1);
    w.U8(1).I32(0).U8(0).I32(0).I32(0).U8(0).U8(0).Str("x").I32(0);
    w.I32(0).U8(0x8E).U8(0x90);
    std::vector<uint8_t> file = w.Take();
    Writer_SealDataFile(file, DATAFILE_STANDARD, DataFileSealOptions{{0, 0, 0}, true, true, 'C'});
    Put(kFile, file);
    EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find("CommonEvent.dat\""), std::string::npos);
}

TEST_F(CommonEventFileTest, EveryCutIsRefusedCleanly) {
    const std::vector<uint8_t> good = Writer_CommonEventFile({Sample(0), Sample(1)});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        Put(kFile, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        boxes.clear();
        EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(CommonEventFileTest, ADamagedScrambledFileIsMovedAside) {
    CommonEventWriteOptions o;
    o.seal.seeds[0] = 5;
    std::vector<uint8_t> bytes = Writer_CommonEventFile({Sample(0)}, o);
    bytes[2] ^= 1;  // the check byte no longer matches
    const std::string path = Put(kFile, bytes);
    EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
}

class CommonExtraFileTest : public CommonEventFileTest {};

TEST_F(CommonExtraFileTest, GrowsTheListFromTheStartIndex) {
    g_CommonEvents.assign(10, Sample(4));
    dir.Write("Extra/more.common", "");
    Put("Extra/more.common", Writer_CommonExtraFile({Sample(0), Sample(1), Sample(2)}, false));
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());
    EXPECT_EQ(CommonEvent_LoadExtraFile("Extra/more.common", 50), 3);
    ASSERT_EQ(g_CommonEvents.size(), 53u);
    for (size_t i = 10; i < 50; ++i) {
        EXPECT_EQ(g_CommonEvents[i].id, static_cast<int32_t>(i));
        EXPECT_EQ(g_CommonEvents[i].returnSlot, -1);
    }
    EXPECT_EQ(g_CommonEvents[52].id, 52);
    EXPECT_EQ(g_CommonEvents[52].name, "イベント2");
    EXPECT_EQ(g_CommonEvents[3].name, "イベント4");  // untouched below the start
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommonExtraFileTest, RefusedPathsAndDamagedFilesChangeNothing) {
    std::vector<uint8_t> good = Writer_CommonExtraFile({Sample(0), Sample(1)});
    Put("ok.common", good);
    Put("ok.txt", good);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] ^= 0xFF;
    Put("magic.common", badMagic);
    std::vector<uint8_t> badRecord = good;
    badRecord[8] = 0;  // the first record's start byte
    Put("record.common", badRecord);
    Put("cut.common", std::vector<uint8_t>(good.begin(), good.end() - 3));
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());

    struct Case {
        const char* path;
        int start;
        bool boxed;
    } cases[] = {
        {"../ok.common", 0, false},          {"/tmp/ok.common", 0, false}, {"ok.txt", 0, false},
        {"missing.common", 0, false},        {"ok.common", -1, false},     {"ok.common", 2000000000, true},
        {"magic.common", 0, true},           {"record.common", 0, true},   {"cut.common", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        g_CommonEvents.assign(3, Sample(7));
        boxes.clear();
        EXPECT_EQ(CommonEvent_LoadExtraFile(c.path, c.start), -1);
        EXPECT_EQ(boxes.size(), c.boxed ? 1u : 0u);
        ASSERT_EQ(g_CommonEvents.size(), 3u);
        EXPECT_EQ(g_CommonEvents[0].name, "イベント7");
    }
    EXPECT_EQ(CommonEvent_LoadExtraFile("OK.COMMON", 0), 2);  // names resolve as on the editor's system
}

// A file whose events would pass the game's bound of 100,000 common events
// is refused with a box that names the bound, the events before the file's
// and the file's own; one that ends on the bound loads. The list is left as
// it was by a refusal.
TEST_F(CommonExtraFileTest, AFilePastTheBoundOfCommonEventsNamesTheBoundAndTheCounts) {
    Put("two.common", Writer_CommonExtraFile({Sample(0), Sample(1)}));
    Put("one.common", Writer_CommonExtraFile({Sample(2)}));
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());
    struct Case {
        const char* path;
        int start;
        int result;      // the records read, or -1
        int held, more;  // the counts the box names; 0: no box
    } const cases[] = {
        {"two.common", 99998, 2, 0, 0},
        {"two.common", 99999, -1, 99999, 2},
        {"one.common", 100000, -1, 100000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        g_CommonEvents.assign(3, Sample(7));
        Gamedata_Release(GD_HOLD_COMMON_FILES);
        boxes.clear();
        EXPECT_EQ(CommonEvent_LoadExtraFile(c.path, c.start), c.result);
        if (c.result >= 0) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(g_CommonEvents.size(), 100000u);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0].caption.c_str(), Msg_Translate("読み込みエラー"));
        EXPECT_EQ(boxes[0].text,
                  Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。\r\n"
                                           "コモンイベントは%d個までです（ゲームに%d個、このファイルにさらに%d個）。"),
                             c.path, 100000, c.held, c.more));
        ASSERT_EQ(g_CommonEvents.size(), 3u);
        EXPECT_EQ(g_CommonEvents[0].name, "イベント7");
    }
}

// One event of n one-argument lines.
CommonEventData Lines(int n) {
    CommonEventData ce;
    ce.name = "lines";
    ce.commands.assign(static_cast<size_t>(n), Writer_MakeCommand({121, 2000001, 1, 0, 0x100}));
    ce.commands.push_back(Writer_MakeCommand({0}));
    return ce;
}

// Events of many sizes, named `prefix` and their index.
std::vector<CommonEventData> SizedEvents(const std::string& prefix, std::vector<int> lines) {
    std::vector<CommonEventData> list;
    for (size_t i = 0; i < lines.size(); ++i) {
        list.push_back(Lines(lines[i]));
        list.back().name = prefix + std::to_string(i);
    }
    return list;
}

// A file cut inside its records keeps the records read before the cut and
// the old entries after it: what the common events are charged is then what
// a whole file of those same records is charged, however often the cut file
// is read again. A record cut in its middle is charged once for what its
// entry holds, never again at each read. A missing or garbage file changes
// nothing, a ".common" file read over an entry the cut file reads anew
// leaves no charge behind, and the whole file brings the charge back to its
// own.
TEST_F(CommonExtraFileTest, ACutFileReadAgainAndAgainIsChargedWhatTheListHolds) {
    Gamedata_Release(GD_HOLD_COMMON_EVENTS);
    Gamedata_Release(GD_HOLD_COMMON_FILES);
    const auto a = SizedEvents("a", {100, 400, 150, 900, 50, 700});
    const auto b = SizedEvents("b", {800, 20, 600, 300, 1000, 10});
    // The records of b before the cut and those of a after it.
    const auto mixed = std::vector<CommonEventData>{b[0], b[1], b[2], a[3], a[4], a[5]};
    ByteWriter head;
    head.Bytes(std::string(10, '\0')).U8(0xC9).I32(6);
    for (size_t i = 0; i < 3; ++i) Writer_CommonEventRecord(head, b[i]);
    const auto fourth = static_cast<std::ptrdiff_t>(head.Size());
    Writer_CommonEventRecord(head, b[3]);
    const auto fifth = static_cast<std::ptrdiff_t>(head.Size());
    const std::vector<uint8_t> whole = Writer_CommonEventFile(b);
    ASSERT_EQ(whole[static_cast<size_t>(fourth)], 1);  // b's fourth record starts there
    ASSERT_EQ(whole[static_cast<size_t>(fifth)], 1);
    const std::vector<uint8_t> cutBetween(whole.begin(), whole.begin() + fourth);
    // Inside its last bytes: its 300 lines are read.
    const std::vector<uint8_t> cutInside(whole.begin(), whole.begin() + fifth - 3);
    Put("one.common", Writer_CommonExtraFile({Lines(5000)}));
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());

    Put(kFile, Writer_CommonEventFile(mixed));
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    const int64_t mixedHeld = Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS);
    Put(kFile, Writer_CommonEventFile(a));
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    const int64_t aHeld = Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS);
    ASSERT_GT(aHeld, 0);
    ASSERT_EQ(CommonEvent_LoadExtraFile("one.common", 1), 1);
    ASSERT_GT(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 5000 * 100);
    ASSERT_TRUE(boxes.empty());

    int64_t insideHeld = -1;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // From the second round on, the fourth entry holds what the cut
        // inside it read (b's name and lines), and its charge stays with it.
        const int64_t expected = round == 0 ? mixedHeld : insideHeld;
        Put(kFile, cutBetween);
        EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
        EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), expected);
        EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 0);
        ASSERT_EQ(g_CommonEvents.size(), 6u);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g_CommonEvents[i].name, (i == 3 && round > 0 ? b : mixed)[i].name);
        EXPECT_EQ(g_CommonEvents[5].commands.size(), 701u);

        Put(kFile, std::vector<uint8_t>(64, 0x55));
        EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
        EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), expected);
        std::filesystem::remove(dir / kFile);
        EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
        EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), expected);

        Put(kFile, cutInside);
        EXPECT_EQ(CommonEvent_LoadFile(kFile), 0);
        EXPECT_EQ(g_CommonEvents[3].commands.size(), 301u);
        if (round == 0) insideHeld = Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS);
        EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), insideHeld);
        // 300 lines of 5 arguments in the place of 900: the list keeps its
        // block of 901 commands, but 600 argument blocks of 20 bytes (32 on
        // the heap) are gone.
        EXPECT_LE(insideHeld, mixedHeld - 600 * 32);
    }
    Put(kFile, Writer_CommonEventFile(a));
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_EVENTS), aHeld);
}

// Each ".common" file fits its own budget, but what the files build adds up
// with the rest of the game's data: once that passes what the game may hold,
// the next file is refused as too large and changes nothing. A full load of
// the common events cuts the files' events and gives back what they held.
TEST_F(CommonExtraFileTest, FilesAddUpAgainstWhatTheGameMayHold) {
    Put(kFile, Writer_CommonEventFile({Sample(0)}));
    for (const char* name : {"a.common", "b.common", "c.common"}) Put(name, Writer_CommonExtraFile({Lines(20000)}));
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    ASSERT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 0);
    ASSERT_EQ(CommonEvent_LoadExtraFile("a.common", 1), 1);
    const int64_t one = Gamedata_HeldBy(GD_HOLD_COMMON_FILES);
    ASSERT_GT(one, 20000 * 100);  // 20,000 lines, each a record and its argument block
    // Room for one more file and a half.
    Gamedata_SetHeldLimit(Gamedata_HeldBytes() + one + one / 2);
    EXPECT_EQ(CommonEvent_LoadExtraFile("b.common", 2), 1);
    EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 2 * one);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(CommonEvent_LoadExtraFile("c.common", 3), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。\r\n"
                                       "組み立てに要るメモリがプレイヤーの上限を超えます。"),
                         "c.common"));
    EXPECT_EQ(g_CommonEvents.size(), 3u);
    EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 2 * one);

    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    EXPECT_EQ(g_CommonEvents.size(), 1u);
    EXPECT_EQ(Gamedata_HeldBy(GD_HOLD_COMMON_FILES), 0);
    EXPECT_EQ(CommonEvent_LoadExtraFile("c.common", 1), 1);
    Gamedata_SetHeldLimit(GAMEDATA_HELD_MAX_BYTES);
}

// Once the files' events fill what the game may hold, every further load is
// refused: the player is told once, not once a name (a script may name one
// file in a thousand spellings), until a full load lets the files go. A
// damaged file is still reported as such.
TEST_F(CommonExtraFileTest, NoRoomIsReportedOnceUntilTheFilesAreLetGo) {
    Put(kFile, Writer_CommonEventFile({Sample(0)}));
    Put("a.common", Writer_CommonExtraFile({Lines(20000)}));
    std::vector<uint8_t> damaged = Writer_CommonExtraFile({Sample(0)});
    damaged[8] = 0;  // the first record's start byte
    Put("damaged.common", damaged);
    InFolder here(dir.Path());
    ASSERT_TRUE(here.Ok());
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    ASSERT_EQ(CommonEvent_LoadExtraFile("a.common", 1), 1);
    const int64_t one = Gamedata_HeldBy(GD_HOLD_COMMON_FILES);
    Gamedata_SetHeldLimit(Gamedata_HeldBytes() + one / 2);
    const char* tooLarge = Msg_Translate("データファイル %s は大きすぎて読み込めません。\r\n"
                                         "組み立てに要るメモリがプレイヤーの上限を超えます。");

    EXPECT_EQ(CommonEvent_LoadExtraFile("a.common", 2), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Fmt_Format(tooLarge, "a.common"));
    // Other spellings, and a start past the list's bound: refused, unreported.
    for (const char* name : {"A.common", "a.COMMON"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CommonEvent_LoadExtraFile(name, 2), -1);
    }
    EXPECT_EQ(CommonEvent_LoadExtraFile("a.common", 100000), -1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(CommonEvent_LoadExtraFile("damaged.common", 2), -1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(g_CommonEvents.size(), 2u);

    // A full load lets the files go: the next refusal is told again.
    ASSERT_EQ(CommonEvent_LoadFile(kFile), 1);
    Gamedata_SetHeldLimit(Gamedata_HeldBytes() + one / 2);
    EXPECT_EQ(CommonEvent_LoadExtraFile("A.common", 1), -1);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, Fmt_Format(tooLarge, "A.common"));
    Gamedata_SetHeldLimit(GAMEDATA_HELD_MAX_BYTES);
}

}  // namespace
