/*
 * Checks the tile-set loader against files from the tile-set writer at format levels 1 to 4, plain
 * and scrambled. Every record is widened to the level-4 layout of 64 chips: image names past the
 * level's count are cleared and old flag bits are mapped. Stored builds a record as written and
 * Widened builds the record reading must give, so each test compares the two. Damaged, cut and
 * missing files return 0 with one box. The list passed in stays untouched for an unknown version
 * or a missing file, and is cut to the one record read when only the closing byte is wrong.
 */
#include <gtest/gtest.h>

#include "GameFolderFixture.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/TileSetData.h"
#include "writer/TileSetWriter.h"

namespace {

constexpr const char* kFile = "BasicData/TileSetData.dat";

// A record as an editor of the given level stores it: its own images and chip lists.
TileSetData Stored(int level, size_t chips, int seed) {
    TileSetData t;
    t.name = "セット" + std::to_string(seed);
    for (size_t i = 0; i < TILESET_IMAGES; ++i) t.imageFiles[i] = "img" + std::to_string(i);
    t.chipBytes.resize(chips);
    t.chipFlags.resize(chips);
    for (size_t i = 0; i < chips; ++i) {
        t.chipBytes[i] = static_cast<uint8_t>(i + seed);
        // Level-1 flags fit in a byte, (i * 7) & 0xFF; later levels use i * 0x101, which sets bits
        // above the byte.
        t.chipFlags[i] = level == 1 ? static_cast<int32_t>((i * 7) & 0xFF) : static_cast<int32_t>(i * 0x101);
    }
    return t;
}

// The level-4 layout that reading a record of that level must give.
TileSetData Widened(const TileSetData& s, int level) {
    TileSetData t = s;
    // Levels 1 and 2 keep 8 image names, level 3 keeps 16 and level 4 keeps 32; the rest read
    // empty.
    const size_t images = level >= 4 ? 32 : level == 3 ? 16 : 8;
    for (size_t i = images; i < TILESET_IMAGES; ++i) t.imageFiles[i].clear();
    // Levels 1 and 2 gain 8 zero chips at index 8, and each flag with a bit of 0x110 set also
    // gains 0x200; the inserted zeros have no bits and stay 0.
    if (level <= 2) {
        t.chipBytes.insert(t.chipBytes.begin() + 8, 8, 0);
        t.chipFlags.insert(t.chipFlags.begin() + 8, 8, 0);
        for (auto& f : t.chipFlags)
            if (f & 0x110) f |= 0x200;
    }
    // Levels up to 3 gain 16 zero chips at index 16, so a level-1 chip at 20 ends at 44 and 40
    // chips become 64.
    if (level <= 3) {
        t.chipBytes.insert(t.chipBytes.begin() + 16, 16, 0);
        t.chipFlags.insert(t.chipFlags.begin() + 16, 16, 0);
    }
    return t;
}

class TileSetFileTest : public GameFolderTest {};

TEST_F(TileSetFileTest, EveryLevelWidensToTheNewestLayout) {
    const uint8_t seeds[3] = {0, 77, 3};
    for (int level = 1; level <= 4; ++level) {
        for (bool scrambled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " scrambled " << scrambled);
            // 40, 48 and 64 chips are full lists at their levels, and each reaches 64 once
            // widened.
            const size_t chips = level <= 2 ? 40 : level == 3 ? 48 : 64;
            const std::vector<TileSetData> stored = {Stored(level, chips, 0), Stored(level, chips, 1)};
            TileSetWriteOptions o;
            o.level = level;
            if (scrambled) std::copy(seeds, seeds + 3, o.seal.seeds);
            Put(kFile, Writer_TileSetFile(stored, o));
            std::vector<TileSetData> list(5);  // a longer list ends as long as the file says
            ASSERT_EQ(TileSet_LoadFile(list), 1);
            // The loader records the level it read in g_TileSetFormat.
            EXPECT_EQ(g_TileSetFormat, level);
            ASSERT_EQ(list.size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                const TileSetData want = Widened(stored[i], level);
                EXPECT_EQ(list[i].name, want.name);
                EXPECT_EQ(list[i].imageFiles, want.imageFiles);
                EXPECT_EQ(list[i].chipBytes, want.chipBytes);
                EXPECT_EQ(list[i].chipFlags, want.chipFlags);
                EXPECT_EQ(list[i].chipBytes.size(), 64u);
            }
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(TileSetFileTest, LevelOneFlagByte0x10Reads0x210) {
    TileSetData t = Stored(1, 40, 0);
    t.chipFlags[3] = 0x10;
    t.chipFlags[20] = 0x01;
    TileSetWriteOptions o;
    o.level = 1;
    Put(kFile, Writer_TileSetFile({t}, o));
    std::vector<TileSetData> list;
    ASSERT_EQ(TileSet_LoadFile(list), 1);
    // 0x10 meets the 0x110 mask and reads 0x210; 0x01 does not, and after moving to 20 + 8 + 16 =
    // 44 it stays 0x01; index 8 is an inserted zero.
    EXPECT_EQ(list[0].chipFlags[3], 0x210);
    EXPECT_EQ(list[0].chipFlags[20 + 8 + 16], 0x01);
    EXPECT_EQ(list[0].chipFlags[8], 0);
}

TEST_F(TileSetFileTest, ShortListsArePaddedBeforeWidening) {
    TileSetWriteOptions o;
    o.level = 2;
    Put(kFile, Writer_TileSetFile({Stored(2, 5, 1)}, o));
    std::vector<TileSetData> list;
    ASSERT_EQ(TileSet_LoadFile(list), 1);
    // Five chips reach 32: padded to 8, then 8 zeros inserted at 8 and 16 at 16. chipBytes[4] is 4
    // + seed 1 = 5, and chipBytes[5] is padding.
    EXPECT_EQ(list[0].chipBytes.size(), 32u);
    EXPECT_EQ(list[0].chipBytes[4], 5);
    EXPECT_EQ(list[0].chipBytes[5], 0);
}

TEST_F(TileSetFileTest, ABadRecordCheckByteOnlyWarns) {
    TileSetWriteOptions o;
    // With record check 0x12, both records still load and the call returns 1, but two warning
    // boxes with an empty caption appear.
    o.recordCheck = 0x12;
    Put(kFile, Writer_TileSetFile({Stored(4, 64, 0), Stored(4, 64, 1)}, o));
    std::vector<TileSetData> list;
    EXPECT_EQ(TileSet_LoadFile(list), 1);
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "");
}

TEST_F(TileSetFileTest, DamagedFilesAreReported) {
    TileSetWriteOptions badClosing;
    badClosing.closing = 0xD0;
    std::vector<uint8_t> badVersion = Writer_TileSetFile({Stored(4, 64, 0)});
    // Byte 10 holds the version, and 0xD3 is one the loader refuses.
    badVersion[10] = 0xD3;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t listAfter;  // the list starts with 3 entries
    } cases[] = {
        {"wrong closing byte keeps what was read", Writer_TileSetFile({Stored(4, 64, 0)}, badClosing), 1},
        {"unknown version", badVersion, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(kFile, c.bytes);
        boxes.clear();
        std::vector<TileSetData> list(3);
        EXPECT_EQ(TileSet_LoadFile(list), 0);
        // A bad closing byte keeps the one record read; an unknown version leaves the three
        // starting entries.
        EXPECT_EQ(list.size(), c.listAfter);
        ASSERT_EQ(boxes.size(), 1u);
        // The system's text, then the file it is about.
        EXPECT_EQ(boxes[0].text, std::string(Msg_Translate("タイルセットデータの読み込みに失敗しました")) + "\r\n\r\n" +
                                     g_DataRoot + kFile);
    }
    boxes.clear();
    // With the file removed, the loader returns 0, leaves the list of three and shows one box.
    std::filesystem::remove(dir / kFile);
    std::vector<TileSetData> list(3);
    EXPECT_EQ(TileSet_LoadFile(list), 0);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TileSetFileTest, EveryCutIsRefusedCleanly) {
    TileSetWriteOptions o;
    o.level = 1;
    // Two level-1 records of 10 and 3 chips. Every shorter prefix must fail with one box and leave
    // list[0] with its empty default name.
    const std::vector<uint8_t> good = Writer_TileSetFile({Stored(1, 10, 0), Stored(1, 3, 1)}, o);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        Put(kFile, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        boxes.clear();
        std::vector<TileSetData> list(2);
        EXPECT_EQ(TileSet_LoadFile(list), 0);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(list[0].name, "");  // nothing read over
    }
}

TEST(TileSet, DefaultListHasOneDefaultSet) {
    // The default list is one set of 32 chips whose last byte is 31, with every flag 0.
    const auto list = TileSet_MakeDefaultList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].chipBytes.size(), 32u);
    EXPECT_EQ(list[0].chipBytes[31], 31);
    EXPECT_EQ(list[0].chipFlags, std::vector<int32_t>(32, 0));
}

}  // namespace
