// A name looked for in a folder that does not hold it as spelled: the
// folder's names are kept while the folder is unchanged, so a name not
// found is not read for again, a file that appears later is found at the
// next lookup, the names kept are bounded by their bytes, and a script's
// lookup is charged the folder's read or the kept names' answer. A folder
// listed for a script is charged its entries read and sorted.
#include <gtest/gtest.h>

#include <filesystem>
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

// A script's lookup draws what it does: the folder's read (units a read,
// an entry and a byte of the names) when its names are not kept, and the
// kept names' answer (units a lookup and a byte of the name looked for)
// when they are, found or not; the engine's draws nothing.
TEST_F(FolderLookupTest, AScriptsLookupIsChargedTheReadOrTheKeptNamesAnswer) {
    Plat_SetListingSettledForTests(0);
    const std::string base = dir.Path();
    // f0.png .. f9.png (6 bytes) and f10.png .. f29.png (7 bytes): 200 bytes.
    for (int k = 0; k < 30; ++k) std::ofstream(base + "/f" + std::to_string(k) + ".png") << "x";
    const uint64_t read = FILE_WORK_FOLDER_LOOKUP_UNITS + 30 * FILE_WORK_FOLDER_ENTRY_UNITS +
                          (200 * FILE_WORK_FOLDER_NAME_UNITS + FILE_WORK_FOLDER_NAME_BYTES - 1) /
                              FILE_WORK_FOLDER_NAME_BYTES;
    const auto kept = [](uint64_t nameBytes) {
        return FILE_WORK_FOLDER_KEPT_UNITS +
               (nameBytes * FILE_WORK_FOLDER_NAME_UNITS + FILE_WORK_FOLDER_NAME_BYTES - 1) / FILE_WORK_FOLDER_NAME_BYTES;
    };
    const struct {
        const char* name;
        const char* found;
        uint64_t units;
    } cases[] = {
        {"F7.PNG", "f7.png", read},             // the folder read: its names kept
        {"x.png", "", kept(5)},                 // a miss the kept names answer
        {"F7.PNG", "f7.png", kept(6)},          // a hit in another case, kept
        {"MISSING-NAME.png", "", kept(16)},     // a longer miss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [inside, outside] =
            ScriptWork_DrawnInsideAndOutside([&] { EXPECT_EQ(Plat_FolderEntryNoCaseAt(base, c.name), c.found); });
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
    // A kept answer draws less than the read it spares.
    EXPECT_LT(kept(16), read);
}

// The names kept are bounded by their bytes: with a bound that holds two
// folders of 40 names of 200 bytes, a third read forgets the folder looked
// in least recently (read again at its next lookup), while three folders of
// as many short names stay; a folder whose names pass the whole bound is
// never kept.
TEST_F(FolderLookupTest, TheNamesKeptAreBoundedByTheirBytesLeastRecentlyUsedFirst) {
    Plat_SetListingSettledForTests(0);
    constexpr uint64_t kBound = 50000;
    Plat_SetFolderNamesKeptBytesForTests(kBound);
    struct Reset {
        ~Reset() { Plat_SetFolderNamesKeptBytesForTests(0); }
    } reset;
    const auto folderOf = [&](const std::string& name, size_t length, int count) {
        const std::string path = dir.Path() + "/" + name;
        std::filesystem::create_directories(path);
        for (int k = 0; k < count; ++k) {
            const std::string tail = std::to_string(1000 + k);
            std::ofstream(path + "/" + std::string(length - tail.size(), 'n') + tail) << "";
        }
        return path;
    };
    const std::string a = folderOf("a", 200, 40), b = folderOf("b", 200, 40), c = folderOf("c", 200, 40);
    const std::string s1 = folderOf("s1", 8, 40), s2 = folderOf("s2", 8, 40), s3 = folderOf("s3", 8, 40);
    const std::string huge = folderOf("huge", 200, 100);
    // Each step: the folder looked in, and whether it is read from the disk.
    const struct {
        const std::string* folder;
        bool read;
    } steps[] = {
        {&a, true}, {&b, true}, {&a, false},  // a is now the most recent
        {&c, true},                           // b goes
        {&a, false}, {&c, false}, {&b, true}, // read again; a goes
        {&c, false}, {&a, true},
        {&s1, true}, {&s2, true}, {&s3, true}, {&s1, false}, {&s2, false}, {&s3, false},
        {&huge, true}, {&huge, true},         // never kept
    };
    int k = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(k++);
        const uint64_t before = Plat_FolderReads();
        EXPECT_EQ(Plat_FolderEntryNoCaseAt(*step.folder, "none.png"), "");
        EXPECT_EQ(Plat_FolderReads(), before + (step.read ? 1 : 0));
        EXPECT_LE(Plat_FolderNamesBytesKept(), kBound);
        EXPECT_GT(Plat_FolderNamesBytesKept(), 0u);
    }
    // The long names' bytes are counted: two of those folders hold more
    // than 40 times their names' count in bytes, the short ones less.
    Plat_ForgetFolderListings();
    EXPECT_EQ(Plat_FolderEntryNoCaseAt(a, "none.png"), "");
    const uint64_t longNames = Plat_FolderNamesBytesKept();
    Plat_ForgetFolderListings();
    EXPECT_EQ(Plat_FolderEntryNoCaseAt(s1, "none.png"), "");
    EXPECT_GT(longNames, 40u * 2 * 200);
    EXPECT_LT(Plat_FolderNamesBytesKept() * 3, longNames);
}

// A listing draws its open and close, 10,000, and its entries read and
// sorted: 120 a name, and 20 for each of the log2 of their count
// comparisons a name (1,000 names: 10 each).
TEST_F(FolderLookupTest, AFolderListedIsChargedItsEntriesAndTheirSort) {
    const std::string base = dir.Path();
    struct Case {
        int files;
        uint64_t units;
    } cases[] = {{0, 10000}, {1, 10000 + 120}, {2, 10000 + 2 * (120 + 20)}, {1000, 10000 + 1000 * (120 + 10 * 20)}};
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
