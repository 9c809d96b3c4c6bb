#include <gtest/gtest.h>

#include "SaveFixture.h"
#include "catalog/MessageCatalog.h"
#include "data/ReadBudget.h"
#include "interpreter/VarSaveImage.h"
#include "support/PeakMemory.h"
#include "support/SaveImage.h"

namespace {

// Saves whose counts claim far more records than their bytes can build in
// memory: each is refused before the records are made, so the read holds
// little more than the file itself. Refused by what a load may build, not by
// damage of its bytes, the file is left as it is and told of as too large
// (a player of other bounds may have written it).
class SaveMemoryBoundTest : public SaveTest {
protected:
    // The fixture's sections with the variables' image replaced by `vars`.
    std::vector<uint8_t> SectionsWithVariables(const std::vector<uint8_t>& vars) {
        std::vector<uint8_t> own;
        Vars_WriteImage(g_Variables, 1, own);
        std::vector<uint8_t> s = save_fakes::SectionBytes(1, g_Variables);
        const size_t at = s.size() - 7 - own.size();  // hero (5 bytes) and picture count (2) follow
        s.erase(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + own.size()));
        s.insert(s.begin() + static_cast<long>(at), vars.begin(), vars.end());
        return s;
    }
};

struct BombCase {
    const char* field;
    int64_t count;      // what the field claims
    size_t fileBytes;   // zeros the file carries for it
};

TEST_F(SaveMemoryBoundTest, CountsPastWhatTheBytesCanBuildAreRefused) {
    const BombCase cases[] = {
        // A table without items: its rows take no bytes, but a row in memory
        // takes two lists, and every item the game has now is added to it.
        {"variable-database rows", 2 << 20, 1 << 20},
        // A map's self variables: one count byte an event in the file, a list
        // an event in memory.
        {"map-self events", 32 << 20, 32 << 20},
        // String variables: four bytes each in the file, a string in memory.
        {"string variables", 26 << 20, 104 << 20},
    };
    for (const BombCase& c : cases) {
        SCOPED_TRACE(c.field);
        std::filesystem::remove_all(dir.Path() + "/Save");
        g_SaveManager.Clear();
        Save_ForgetRefusedInPlace();
        g_VariableDbItemKinds = {std::vector<int>(20, 2)};  // the game's first type: 20 texts
        SaveFileOptions o;
        o.sections = save_fakes::SectionBytes(1, g_Variables);
        DataBase empty = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        Writer_AddType(empty, "Bare", "", 0);
        o.variableDB = &empty;
        o.afterEnd.assign(c.fileBytes, 0);
        const std::string field = c.field;
        if (field == "map-self events") {
            SaveBytes v;
            v.I32(0);        // random state
            v.I32(1);        // one map
            v.I32(c.count);  // its events
            o.sections = SectionsWithVariables(v.bytes);
        } else if (field == "string variables") {
            SaveBytes v;
            v.I32(0);  // random state
            v.I32(0);  // no maps
            v.I32(0);  // no sets
            v.I32(c.count);
            o.sections = SectionsWithVariables(v.bytes);
        }
        SaveFileLayout layout;
        std::vector<uint8_t> file = Writer_BuildSave(o, &layout);
        if (field == "variable-database rows") {
            // 111, the table count, the layout, the name rule, no items: the row count.
            PutInt(file, layout.databaseAt + 17, static_cast<int32_t>(c.count));
        }
        PutFile(SlotPath(1), file);
        PeakMemory_Start();
        const bool loaded = g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX);
        const int64_t peak = PeakMemory_Stop();
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(Exists(SlotPath(1)));
        EXPECT_FALSE(Exists(SlotPath(1) + ".broken"));
        ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
        EXPECT_EQ(reports[0].rfind(std::string(Msg_Translate("セーブデータが大きすぎるため読み込めませんでした")) + "|", 0), 0u) << reports[0];
        reports.clear();
        if (PeakMemory_Counted()) {
            // The file, read once, and what the budget of its size allows.
            const int64_t bound = Read_MemoryBudget(static_cast<int64_t>(file.size())) +
                                  2 * static_cast<int64_t>(file.size()) + (int64_t{4} << 20);
            EXPECT_LT(peak, bound) << "peak " << (peak >> 20) << " MiB";
        }
    }
}

// The budget follows the file's size: a real save's records fit with room to
// spare, a small file can never ask for much, and no file for more than the cap.
TEST(SaveReadBudget, GrowsWithTheFileUpToItsCap) {
    EXPECT_EQ(Read_MemoryBudget(0), READ_BUDGET_BASE_BYTES);
    EXPECT_EQ(Read_MemoryBudget(10 * 1024), READ_BUDGET_BASE_BYTES + 16 * 10 * 1024);
    EXPECT_EQ(Read_MemoryBudget(int64_t{1} << 40), READ_BUDGET_MAX_BYTES);
    int64_t left = 1000;
    EXPECT_TRUE(Read_TakeMemory(left, 10, 100));
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(Read_TakeMemory(left, 1, 1));
    left = 1000;
    EXPECT_FALSE(Read_TakeMemory(left, -1, 4));
    EXPECT_FALSE(Read_TakeMemory(left, INT64_MAX, 2));  // no wrap
    EXPECT_EQ(left, 1000);
}

}  // namespace
