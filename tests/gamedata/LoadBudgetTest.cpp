// What a data file builds in memory is bounded by its size: a file of lines,
// rows or pages that take almost nothing on file (and so pass every count
// check) is reported as damaged before it builds more than its budget, while
// files of real records of any size within the budget load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlankLines.h"
#include "GameFolderFixture.h"
#include "data/DataServices.h"
#include "data/ReadBudget.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/GamedataLoad.h"
#include "gamedata/MapData.h"
#include "support/PeakMemory.h"
#include "writer/ByteWriter.h"
#include "writer/CommonEventWriter.h"
#include "writer/DatabaseWriter.h"
#include "writer/MapWriter.h"

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

class LoadBudgetTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        g_CommonEvents.assign(1, CommonEventData{});
    }
    void TearDown() override {
        g_CommonEvents.assign(1, CommonEventData{});
        g_CommonEvents.shrink_to_fit();
        GameFolderTest::TearDown();
    }
    bool SaidDamaged(const std::string& name) const {
        for (const auto& b : boxes)
            if (b.text.find(name) != std::string::npos) return true;
        return false;
    }
    // A file refused on its budget is named as too large to load, not damaged.
    bool SaidTooLarge(const std::string& name) const {
        for (const auto& b : boxes)
            if (b.text.find(name) != std::string::npos &&
                (b.text.find("大きすぎて読み込めません") != std::string::npos ||
                 b.text.find("too large to load") != std::string::npos))
                return true;
        return false;
    }
};

}  // namespace

// 64 MiB, and 24 bytes more for each byte of the file, 1 GiB at most.
TEST(DataFileBudget, GrowsWithTheFileUpToItsCap) {
    EXPECT_EQ(Read_DataFileBudget(0), 64 * kMiB);
    EXPECT_EQ(Read_DataFileBudget(kMiB), 88 * kMiB);
    EXPECT_EQ(Read_DataFileBudget(40 * kMiB), 1024 * kMiB);
    EXPECT_EQ(Read_DataFileBudget(41 * kMiB), 1024 * kMiB);
    EXPECT_EQ(Read_DataFileBudget(256 * kMiB), 1024 * kMiB);
    EXPECT_EQ(Read_DataFileBudget(-5), 64 * kMiB);
}

// Blank lines cost 160 bytes each in memory for 4 on file: 1.5 M of them
// (6 MiB, a budget of 208 MiB) would build 240 MB. In one list the count
// alone is refused; spread over many events the load stops at the budget.
// One-argument lines of the same file size (120 MB) load.
TEST_F(LoadBudgetTest, CommonEventsOfBlankLinesAreDamagedOnceTheyPassTheBudget) {
    const struct Case {
        const char* what;
        int events;
        int64_t lines;
        bool oneArgument;
        bool loads;
    } cases[] = {
        {"one event of 1.5 M blank lines", 1, 1536 * 1024, false, false},
        {"1,536 events of 1,024 blank lines", 1536, 1024, false, false},
        {"one event of 768 K one-argument lines", 1, 768 * 1024, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        g_CommonEvents.assign(1, CommonEventData{});
        g_CommonEvents.shrink_to_fit();
        const std::vector<uint8_t> file = BlankLines_CommonEvents({}, c.events, c.lines, c.oneArgument);
        Put("BasicData/CommonEvent.dat", file);
        const int64_t budget = Read_DataFileBudget(static_cast<int64_t>(file.size()));
        PeakMemory_Start();
        const int loaded = CommonEvent_LoadFile("BasicData/CommonEvent.dat");
        const int64_t peak = PeakMemory_Stop();
        EXPECT_EQ(loaded, c.loads ? 1 : 0);
        EXPECT_EQ(SaidDamaged("CommonEvent.dat"), !c.loads);
        EXPECT_EQ(SaidTooLarge("CommonEvent.dat"), !c.loads);
        EXPECT_LE(Gamedata_MemoryCharged(), budget);
        if (c.loads) {
            ASSERT_EQ(g_CommonEvents.size(), 1u);
            EXPECT_EQ(g_CommonEvents[0].commands.size(), static_cast<size_t>(c.lines));
        }
        if (PeakMemory_Counted()) {
            // The file, a few times over while it is read, and what was built.
            EXPECT_LT(peak, budget + 4 * static_cast<int64_t>(file.size()));
            if (c.events == 1 && !c.loads) {
                EXPECT_LT(peak, 4 * static_cast<int64_t>(file.size()));
            }
        }
    }
}

// The most common events a game has, 10,000, each of one line in the oldest
// layout (33 bytes a record, 4.8 KB in memory): 48 MB from a file of 380 KB,
// inside the budget's base.
TEST_F(LoadBudgetTest, TenThousandSmallCommonEventsLoad) {
    Put("BasicData/CommonEvent.dat", BlankLines_CommonEvents({}, 10000, 1, true));
    ASSERT_EQ(CommonEvent_LoadFile("BasicData/CommonEvent.dat"), 1);
    EXPECT_EQ(g_CommonEvents.size(), 10000u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_GT(Gamedata_MemoryCharged(), 45 * kMiB);
    EXPECT_LT(Gamedata_MemoryCharged(), 64 * kMiB);
}

// A map event of many pages of blank lines is damaged past its budget; pages
// of one-argument lines at the same size (half the lines) load.
TEST_F(LoadBudgetTest, MapPagesOfBlankLinesAreDamagedOnceTheyPassTheBudget) {
    for (bool oneArgument : {false, true}) {
        SCOPED_TRACE(oneArgument ? "one-argument lines" : "blank lines");
        boxes.clear();
        const std::vector<uint8_t> file = BlankLines_Map(4, 3, 1536, oneArgument ? 512 : 1024, oneArgument);
        Put("Map.mps", file);
        const int64_t budget = Read_DataFileBudget(static_cast<int64_t>(file.size()));
        MapData map;
        PeakMemory_Start();
        const bool loaded = map.Load("Map.mps");
        const int64_t peak = PeakMemory_Stop();
        EXPECT_EQ(loaded, oneArgument);
        EXPECT_EQ(SaidDamaged("Map.mps"), !oneArgument);
        EXPECT_EQ(SaidTooLarge("Map.mps"), !oneArgument);
        EXPECT_LE(Gamedata_MemoryCharged(), budget);
        if (loaded) {
            ASSERT_EQ(map.events.size(), 1u);
            ASSERT_EQ(map.events[0].pages.size(), 1536u);
            EXPECT_EQ(map.events[0].pages[1535].commands.size(), 512u);
        }
        if (PeakMemory_Counted()) {
            EXPECT_LT(peak, budget + 4 * static_cast<int64_t>(file.size()));
        }
    }
}

class LoadBudgetDatabaseTest : public LoadBudgetTest {
protected:
    void SetUp() override {
        LoadBudgetTest::SetUp();
        Data_SetMessageBoxHook([](const std::string& text, const std::string& caption) {
            boxes.push_back({caption, text, 0});
        });
    }
    void TearDown() override {
        Data_SetMessageBoxHook(nullptr);
        LoadBudgetTest::TearDown();
    }
    void PutDatabase(int types, int32_t rows) {
        ByteWriter w;
        w.Bytes(std::string(10, '\0'));
        w.U8(0xC2).I32(types);
        for (int t = 0; t < types; ++t) w.I32(0).I32(rows);  // the oldest table layout: item count, row count
        w.U8(0xC2).Bytes(std::string(static_cast<size_t>(rows), '\0'));
        std::vector<uint8_t> dat = w.Take();
        Writer_SealDataFile(dat, DATAFILE_STANDARD, DataFileSealOptions{});
        DataBase db = Writer_EmptyDatabase(DB_KIND_USER);
        for (int t = 0; t < types; ++t) Writer_AddType(db, "t" + std::to_string(t), "", 0);
        Put("BasicData/DataBase.dat", dat);
        Put("BasicData/DataBase.project", Writer_BuildDatabaseProject(db, DatabaseFileOptions{}));
    }
};

// Rows of no items cost 48 bytes each and nothing on file: three types of
// 1.2 M rows (a budget of 91 MiB) would build 173 MB. The most rows a game
// has, 100 types of 10,000 rows, build 48 MB and load.
TEST_F(LoadBudgetDatabaseTest, RowsOfNoItemsAreDamagedOncePastTheBudget) {
    const struct Case {
        const char* what;
        int types;
        int32_t rows;
        bool loads;
    } cases[] = {
        {"3 types of 1.2 M rows", 3, 1200 * 1000, false},
        {"100 types of 10,000 rows", 100, 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        PutDatabase(c.types, c.rows);
        DataBase db;
        db.kind = DB_KIND_USER;
        PeakMemory_Start();
        const int loaded = DB_LoadFile(db, "BasicData/DataBase");
        const int64_t peak = PeakMemory_Stop();
        EXPECT_EQ(loaded, c.loads ? 1 : 0);
        EXPECT_EQ(SaidDamaged("BasicData/DataBase"), !c.loads);
        EXPECT_EQ(SaidTooLarge("BasicData/DataBase.dat"), !c.loads);
        if (c.loads) {
            ASSERT_EQ(db.tables.size(), static_cast<size_t>(c.types));
            EXPECT_EQ(db.tables.back().rows.size(), static_cast<size_t>(c.rows));
            EXPECT_EQ(db.types.back().dataNames.size(), static_cast<size_t>(c.rows));
        } else {
            EXPECT_TRUE(db.tables.empty());
        }
        if (PeakMemory_Counted()) {
            // The .dat's budget, and the .project's when it is read too.
            const int64_t budgets = (c.loads ? 2 : 1) * Read_DataFileBudget(c.rows + 1024);
            EXPECT_LT(peak, budgets + 2 * int64_t{c.rows} + 4 * kMiB);
        }
    }
}
