/*
 * Runs the game's file calls through the archive layer inside a temporary program folder. It
 * checks that members read the same packed as loose, that priority picks between archive and disk,
 * that outer archives hide inner ones and lookups stay below the lookup root, and that damaged or
 * wrongly keyed archives count as absent. It also covers code-page names, startup preloading
 * within a budget, and the fixed pool of open member streams. SetUp resets every archive setting
 * and installs the archive's stream operations; TearDown ends the file layer, then the archive
 * layer.
 */
#include "../TempDir.h"
#include "ArchiveTestSupport.h"

#include "data/FileHandle.h"
#include "data/FileStreamOps.h"
#include "data/TextEncoding.h"
#include "data/archive/ArchiveMount.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A program folder holding the game folder "Data", packed or loose.
class ArchiveMount : public ::testing::Test {
protected:
    void SetUp() override {
        Archive_InitLayer();
        Archive_SetExtension("vorn");
        Archive_SetKeyString(nullptr);
        Archive_SetPriority(0);
        Archive_SetLookupRoot(dir_.Path());
        Archive_SetEnabled(1);
        File_InstallStreamOps(nullptr);
        // Installing null leaves the archive layer's Open in place, which every test here needs to
        // reach archives.
        ASSERT_EQ(g_FileStreamOps.Open, Archive_StreamOps().Open);
    }
    void TearDown() override {
        File_EndLayer();
        Archive_EndLayer();
    }
    // Options default to a value-initialised PackOptions when a test passes none.
    void Pack(const std::string& rel, const std::vector<PackMember>& members, PackOptions o = {}) {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(Pack_BuildArchive(members, o, image, &error)) << error;
        dir_.Write(rel, AsString(image));
    }
    // Reads a whole file through the handle idiom; "<missing>" when it does not open.
    static std::string ReadThroughLayer(const std::string& path) {
        int h = File_Open(path);
        if (h == 0) return "<missing>";
        // The size is taken by path, not handle; a negative size becomes an empty buffer.
        int64_t size = File_GetSize(path);
        std::string out(size_t(size < 0 ? 0 : size), '\0');
        int64_t got = File_Read(out.data(), out.size(), h);
        KitHandle_Close(h);
        // A read count other than the reported size gives "<short>", so a mismatch between the two
        // calls shows up.
        if (got != size) return "<short>";
        return out;
    }
    std::string Names(const std::string& pattern) {
        std::string all;
        FileFindInfo info;
        int64_t s = File_FindFirst(pattern, &info);
        // A negative search handle means nothing matched.
        if (s < 0) return all;
        // Each name is followed by a space, and folders also by a slash, in the order the search
        // returns them.
        do all += info.name + (info.directory ? "/ " : " ");
        while (File_FindNext(s, &info) == 0);
        File_FindClose(s);
        return all;
    }
    TempDir dir_;
};

}  // namespace

TEST_F(ArchiveMount, GameReadsTheSameLooseAndPacked) {
    const std::vector<PackMember> members = ArchiveTest_SampleMembers(11);
    for (const PackMember& m : members) dir_.Write("Loose/" + m.path, AsString(m.data));
    std::string error;
    // No Data folder exists on disk, so paths under Data resolve into Data.vorn while Loose stays
    // plain files.
    ASSERT_TRUE(Pack_ArchiveFolder(dir_ / "Loose", dir_ / "Data.vorn", PackOptions{}, &error)) << error;
    for (const PackMember& m : members) {
        SCOPED_TRACE(m.path);
        const std::string loose = ReadThroughLayer(dir_ / ("Loose/" + m.path));
        const std::string packed = ReadThroughLayer(dir_ / ("Data/" + m.path));
        EXPECT_EQ(loose, AsString(m.data));
        EXPECT_EQ(packed, loose);
        int h = File_Open(dir_ / ("Data/" + m.path));
        ASSERT_NE(h, 0);
        // The stream behind the handle reports that it lives in an archive, so the packed read did
        // not come from disk.
        EXPECT_EQ(g_FileStreamOps.IsInArchive(File_HandleStream(h)), 1);
        KitHandle_Close(h);
    }
    // Case does not matter inside the archive, nor for the archive file.
    EXPECT_EQ(ReadThroughLayer(dir_ / "DATA/basicdata/GAME.DAT"), AsString(members[0].data));
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/none.txt"), "<missing>");
}

TEST_F(ArchiveMount, PriorityChoosesArchiveOrLooseFile) {
    Pack("Data.vorn", {{"BasicData/Game.dat", {'A'}}, {"only-packed.txt", {'P'}}});
    dir_.Write("Data/BasicData/Game.dat", "L");
    dir_.Write("Data/only-loose.txt", "O");
    // At priority 0 the archive wins where both hold the file, and a file only on disk is still
    // read.
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/BasicData/Game.dat"), "A");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/only-loose.txt"), "O");  // falls back to the disk
    // Priority 1 turns this around: the loose file wins, and the archive is the fallback.
    Archive_SetPriority(1);
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/BasicData/Game.dat"), "L");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/only-packed.txt"), "P");
    // The folder search sees only the archive where a folder is one.
    EXPECT_EQ(Names(dir_ / "Data/*.txt"), "only-packed.txt ");
    // A subfolder lists "./" and "../" after its entries, and a missing folder lists nothing.
    EXPECT_EQ(Names(dir_ / "Data/BasicData/*"), "Game.dat ./ ../ ");
    EXPECT_EQ(Names(dir_ / "Data/Nope/*"), "");
}

TEST_F(ArchiveMount, OuterArchiveHidesInnerOne) {
    Pack("Data.vorn", {{"Map/Map001.mps", {'1'}}});
    Pack("Data/Map.vorn", {{"Map002.mps", {'2'}}});
    dir_.Write("Data/Map/Map002.mps", "loose");
    // Data.vorn already covers Data/Map, so Map001 comes from it.
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/Map/Map001.mps"), "1");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/Map/Map002.mps"), "loose");  // Map.vorn is never consulted
}

TEST_F(ArchiveMount, LookupsStayBelowTheProgramFolder) {
    // An archive beside the program folder never stands for it.
    fs::create_directories(dir_ / "Prog/Data");
    dir_.Write("Prog/Data/x.txt", "loose");
    Pack("Prog.vorn", {{"Data/x.txt", {'!'}}});
    // With the root at Prog, Prog.vorn lies beside the root rather than below it, so the loose
    // file is read.
    Archive_SetLookupRoot(dir_ / "Prog");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Prog/Data/x.txt"), "loose");
    // With the root one level up, Prog.vorn lies below it and stands for the Prog folder.
    Archive_SetLookupRoot(dir_.Path());
    EXPECT_EQ(ReadThroughLayer(dir_ / "Prog/Data/x.txt"), "!");
}

TEST_F(ArchiveMount, DamagedArchiveCountsAsAbsent) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(Pack_BuildArchive({{"a.txt", {'A'}}}, PackOptions{}, image, nullptr));
    image[image.size() - 3] ^= 0x55;  // inside the keyed, coded header block
    dir_.Write("Data.vorn", AsString(image));
    dir_.Write("Data/a.txt", "loose");
    // The damaged archive is passed over as if absent and the loose file is read; the reason stays
    // in Archive_LastError.
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/a.txt"), "loose");
    EXPECT_FALSE(Archive_LastError().empty());
    // A key string other than the archive's makes it unreadable too.
    Pack("Keyed.vorn", {{"k.txt", {'K'}}}, [] { PackOptions o; o.keyString = "Right"; return o; }());
    dir_.Write("Keyed/k.txt", "loose");
    Archive_SetKeyString("Wrong");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Keyed/k.txt"), "loose");
    Archive_SetKeyString("Right");
    EXPECT_EQ(ReadThroughLayer(dir_ / "Keyed/k.txt"), "K");
}

TEST_F(ArchiveMount, NamesInACodePageAreFoundByUtf8Paths) {
    const std::string name = "マップ/地図.mps";
    PackOptions o;
    o.charCode = 932;
    // The member is stored under its code page 932 bytes, while lookups and the listing below use
    // UTF-8.
    Pack("Data.vorn", {{Text_Utf8ToCodePageNumber(name, 932), {'J'}}}, o);
    EXPECT_EQ(ReadThroughLayer(dir_ / ("Data/" + name)), "J");
    // The listing gives the folder name back in UTF-8, and the root shows "./" without "../".
    EXPECT_EQ(Names(dir_ / "Data/*"), "マップ/ ./ ");
}

TEST_F(ArchiveMount, PreloadStaysWithinTheBudget) {
    std::vector<uint8_t> big(5000);
    // Raw storage keeps each archive close to its contents' size, so b.vorn, holding 5000 bytes,
    // is far larger than a.vorn and c.vorn.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 131 + 7);
    PackOptions raw;
    raw.compression = PackCompression::Raw;
    Pack("Data/b.vorn", {{"x", big}}, raw);
    Pack("Data/a.vorn", {{"y", {1}}}, raw);
    Pack("Data/c.vorn", {{"z", {2}}}, raw);
    const uint64_t sizeA = fs::file_size(dir_ / "Data/a.vorn");
    const uint64_t sizeC = fs::file_size(dir_ / "Data/c.vorn");
    // Room for the two small ones only, taken in sorted order.
    std::vector<std::string> loaded = Archive_PreloadForStartup(dir_.Path(), "Data/", sizeA + sizeC + 1);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(fs::path(loaded[0]).filename(), "a.vorn");
    EXPECT_EQ(fs::path(loaded[1]).filename(), "c.vorn");
    // Both preloaded archives stand in the table.
    EXPECT_EQ(Archive_TableCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Archive_TableEntry(i)->archive->IsMemory());
    // Members of a preloaded archive read from memory.
    EXPECT_EQ(ReadThroughLayer(dir_ / "Data/a/y"), std::string(1, '\1'));
    // Releasing each loaded path empties the table.
    for (const std::string& p : loaded) Archive_Release(p);
    EXPECT_EQ(Archive_TableCount(), 0);
    EXPECT_LE(Archive_PreloadBudget(), ARCHIVE_PRELOAD_BUDGET_CAP);

    // Data.vorn beside the program is preloaded alone.
    Pack("Data.vorn", {{"q", {3}}}, raw);
    // With a 1 GiB budget, Data.vorn beside the program is the only archive loaded, although
    // a.vorn, b.vorn and c.vorn still sit in Data.
    loaded = Archive_PreloadForStartup(dir_.Path(), "Data/", 1u << 30);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(fs::path(loaded[0]).filename(), "Data.vorn");
    Archive_Release(dir_ / "Nothing.vorn");  // not in the table: nothing happens
    EXPECT_EQ(Archive_TableCount(), 1);
}

// A data folder that is a link is never listed for archives to preload: what
// it points at is not the game's.
TEST_F(ArchiveMount, PreloadListsNoDataFolderThatIsALink) {
    PackOptions raw;
    raw.compression = PackCompression::Raw;
    Pack("outside/a.vorn", {{"y", {1}}}, raw);
    fs::create_directory_symlink("outside", dir_ / "Data");
    // Even with a 1 GiB budget, nothing is loaded through the linked Data folder.
    EXPECT_TRUE(Archive_PreloadForStartup(dir_.Path(), "Data/", 1u << 30).empty());
    EXPECT_EQ(Archive_TableCount(), 0);
}

TEST_F(ArchiveMount, OpenSlotsRunOutAndRecover) {
    PackOptions raw;
    raw.compression = PackCompression::Raw;
    Pack("Data.vorn", {{"m.bin", {1, 2, 3}}}, raw);
    // Returns 0 on success, and the archive is then held in memory.
    ASSERT_EQ(Archive_Preload(dir_ / "Data.vorn"), 0);  // in memory: no file handle per member
    const std::string path = dir_ / "Data/m.bin";
    std::vector<FileStream> open;
    // Fills every slot with a stream on the same member.
    for (int i = 0; i < ARCHIVE_FILE_SLOTS; ++i) {
        FileStream s = g_FileStreamOps.Open(path.c_str(), 0, 1, 0);
        ASSERT_NE(s, nullptr) << i;
        open.push_back(s);
    }
    // With all slots taken, the next open yields null.
    EXPECT_EQ(g_FileStreamOps.Open(path.c_str(), 0, 1, 0), nullptr);
    uint8_t b[3];
    EXPECT_EQ(g_FileStreamOps.Read(b, 1, 3, open[5]), 3u);
    EXPECT_EQ(g_FileStreamOps.Close(open[5]), 0);
    EXPECT_EQ(g_FileStreamOps.Close(open[5]), -1);  // already closed
    FileStream again = g_FileStreamOps.Open(path.c_str(), 0, 1, 0);
    EXPECT_EQ(again, open[5]);  // the lowest free slot
    for (FileStream s : open) g_FileStreamOps.Close(s);
    // again equals open[5], so closing the vector closes it too, and every slot ends free.
    EXPECT_EQ(Archive_OpenSlotCount(), 0);
    // A pointer the layer never handed out reads nothing.
    EXPECT_EQ(g_FileStreamOps.Read(b, 1, 3, reinterpret_cast<FileStream>(uintptr_t(0x1234))), 0u);
}
