// A name looked for in a folder that does not hold it as spelled: the
// folder's names are kept while the folder is unchanged, so a name not
// found is not read for again, a file that appears later is found at the
// next lookup, and a script's lookup is charged the folder's read whether
// its names were kept or not. A folder listed for a script is charged its
// entries read and sorted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/DirCache.h"
#include "platform/FileWorkRates.h"
#include "platform/SafeFile.h"
#include "support/ScriptWorkDrawn.h"

namespace {

class FolderLookupTest : public ::testing::Test {
protected:
    void SetUp() override { Plat_ForgetFolderListings(); }
    void TearDown() override {
        Plat_SetListingSettledForTests(-1);
        Plat_ForgetFolderListings();
    }
    TempDir dir;
};

// Each case: the lookup's answer, and whether the folder was read again.
TEST_F(FolderLookupTest, ANameNotFoundIsNotReadForAgainUntilTheFolderChanges) {
    // Any change made before the read counts as settled, so the kept names
    // answer the next lookups at once.
    Plat_SetListingSettledForTests(0);
    const std::string base = dir.Path();
    ASSERT_EQ(SafeFile_Write(base, "Shop.common", "x", 1), SAFE_OK);
    std::vector<uint8_t> out;
    const uint64_t before = Plat_FolderReads();
    EXPECT_EQ(SafeFile_Read(base, "extra.common", out, 100), SAFE_NOT_FOUND);
    EXPECT_EQ(Plat_FolderReads(), before + 1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(SafeFile_Read(base, "extra.common", out, 100), SAFE_NOT_FOUND);
    SafeFileInfo info;
    EXPECT_EQ(SafeFile_Stat(base, "EXTRA.COMMON", &info), SAFE_NOT_FOUND);
    EXPECT_EQ(Plat_FolderEntryNoCaseAt(base, "extra.common"), "");
    EXPECT_EQ(Plat_FolderEntryNoCaseAt(base, "shop.COMMON.."), "Shop.common");
    EXPECT_EQ(Plat_FolderReads(), before + 1);

    // The game writes the file: found at the next lookup, in any case.
    ASSERT_EQ(SafeFile_Write(base, "Extra.common", "abc", 3), SAFE_OK);
    EXPECT_EQ(SafeFile_Read(base, "extra.common", out, 100), SAFE_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
    EXPECT_EQ(Plat_FolderReads(), before + 2);

    // Another program makes a file (a download): found as well.
    std::ofstream(base + "/Later.TXT") << "later";
    EXPECT_EQ(SafeFile_Read(base, "later.txt", out, 100), SAFE_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), "later");
    // A file removed is gone.
    ASSERT_EQ(SafeFile_Remove(base, "Later.TXT"), SAFE_OK);
    EXPECT_EQ(SafeFile_Read(base, "later.txt", out, 100), SAFE_NOT_FOUND);
}

// With the real span, a folder changed just before its read is read again
// at every lookup (its times could stay the same through a change made in
// the same tick), so nothing made then is ever missed.
TEST_F(FolderLookupTest, AFolderChangedJustBeforeItsReadIsReadAgain) {
    const std::string base = dir.Path();
    std::vector<uint8_t> out;
    const uint64_t before = Plat_FolderReads();
    EXPECT_EQ(SafeFile_Read(base, "a.txt", out, 100), SAFE_NOT_FOUND);
    std::ofstream(base + "/A.txt") << "a";
    EXPECT_EQ(SafeFile_Read(base, "a.txt", out, 100), SAFE_OK);
    EXPECT_EQ(Plat_FolderReads(), before + 2);
}

// A script's lookup draws the folder's read (units a lookup and an entry),
// kept in memory or not; the engine's draws nothing.
TEST_F(FolderLookupTest, AScriptsLookupIsChargedTheFoldersReadKeptOrNot) {
    Plat_SetListingSettledForTests(0);
    const std::string base = dir.Path();
    for (int k = 0; k < 30; ++k) std::ofstream(base + "/f" + std::to_string(k) + ".png") << "x";
    const uint64_t read = FILE_WORK_FOLDER_LOOKUP_UNITS + 30 * FILE_WORK_FOLDER_ENTRY_UNITS;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const auto [inside, outside] =
            ScriptWork_DrawnInsideAndOutside([&] { EXPECT_EQ(Plat_FolderEntryNoCaseAt(base, "F7.PNG"), "f7.png"); });
        EXPECT_EQ(inside, read);
        EXPECT_EQ(outside, 0u);
        const auto [missing, none] =
            ScriptWork_DrawnInsideAndOutside([&] { EXPECT_EQ(Plat_FolderEntryNoCaseAt(base, "x.png"), ""); });
        EXPECT_EQ(missing, read);
        EXPECT_EQ(none, 0u);
    }
}

// A listing draws its entries read and sorted: 200 a name, and 20 for each
// of the log2 of their count comparisons a name (1,000 names: 10 each).
TEST_F(FolderLookupTest, AFolderListedIsChargedItsEntriesAndTheirSort) {
    const std::string base = dir.Path();
    struct Case {
        int files;
        uint64_t units;
    } cases[] = {{0, 0}, {1, 200}, {2, 2 * (200 + 20)}, {1000, 1000 * (200 + 10 * 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        TempDir folder;
        for (int k = 0; k < c.files; ++k) std::ofstream(folder.Path() + "/n" + std::to_string(k)) << "";
        std::vector<std::string> names;
        const auto [inside, outside] = ScriptWork_DrawnInsideAndOutside(
            [&] { EXPECT_EQ(SafeFile_List(folder.Path(), "", names), SAFE_OK); });
        EXPECT_EQ(names.size(), static_cast<size_t>(c.files));
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
}

}  // namespace
