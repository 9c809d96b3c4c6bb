/*
 * Checks how the program finds its data archive in a folder. One path is probed for a folder, a
 * missing file, a foreign or old header, or a known or unknown type. A descriptor file is read for
 * the key string and sets the global archive extension, and the archives in a folder are listed.
 * The fixture gives each test an empty temporary folder and resets g_ArchiveExt before and after,
 * since the lookup writes it.
 */
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveFormat.h"
#include "data/archive/ArchiveSettings.h"
#include "writer/archive/ArchivePacker.h"
#include "data/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ArchiveDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = std::make_unique<TempDir>();
        dir_ = temp_->Path();
        g_ArchiveExt = ".vorn";
    }
    void TearDown() override {
        temp_.reset();
        g_ArchiveExt = ".vorn";
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
    }
    // Only magic, version and flags are set; other fields keep ArchiveHeader's defaults.
    static std::vector<uint8_t> Header(uint16_t magic, uint16_t version, uint32_t flags) {
        ArchiveHeader h;
        h.magic = magic;
        h.version = version;
        h.flags = flags;
        std::vector<uint8_t> out;
        Archive_WriteHeader(h, out);
        return out;
    }
    std::string Folder() const { return dir_.string() + "/"; }
    std::unique_ptr<TempDir> temp_;
    fs::path dir_;
};

}  // namespace

TEST_F(ArchiveDiscovery, ProbeResultsTable) {
    // A Data folder with no Data.vorn file beside it makes Data.vorn probe as a folder.
    fs::create_directories(dir_ / "Data");
    Write("Bad.vorn", {'P', 'K', 3, 4});
    // Short.vorn is only four bytes long and still probes as not an archive.
    Write("Short.vorn", {'D', 'X', 8, 0});
    Write("Old.vorn", Header(ARCHIVE_MAGIC, 7, 0));
    // The upper 16 bits of the flags are 0 here, 0x012C (300) and 0x013A (314) below, then 999.
    // The expected results are 10, 11, 12 and unknown type; T0's low flag bits leave its result at
    // 10.
    Write("T0.vorn", Header(ARCHIVE_MAGIC, 8, 0x00000003));
    Write("T300.vorn", Header(ARCHIVE_MAGIC, 8, 0x012C0000));
    Write("T314.vorn", Header(ARCHIVE_MAGIC, 8, 0x013A0000));
    Write("T999.vorn", Header(ARCHIVE_MAGIC, 8, 999u << 16));
    struct Case {
        const char* name;
        int expect;
    } cases[] = {
        {"Data.vorn", ARCHIVE_PROBE_FOLDER},   {"Nothing.vorn", ARCHIVE_PROBE_MISSING},
        {"Bad.vorn", ARCHIVE_PROBE_NOT_ARCHIVE}, {"Short.vorn", ARCHIVE_PROBE_NOT_ARCHIVE},
        {"Old.vorn", ARCHIVE_PROBE_TOO_OLD},   {"T0.vorn", 10},
        {"T300.vorn", 11},                     {"T314.vorn", 12},
        {"T999.vorn", ARCHIVE_PROBE_UNKNOWN_TYPE},
        {"t300.VORN", 11},  // names from a case-insensitive system match in any case
        {"DATA.vorn", ARCHIVE_PROBE_FOLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shell_ProbeDataArchive(Path(c.name)), c.expect);
    }
}

TEST_F(ArchiveDiscovery, DescriptorNamesExtensionAndKey) {
    std::vector<uint8_t> d;
    std::string error;
    // The descriptor written with 2 later sets the extension to .pak, and the one written with 4
    // sets .assets. So the extension comes from the descriptor's contents, not from its file name.
    ASSERT_TRUE(Pack_BuildDescriptor(2, "SecretKeyString", 0x5A, d, &error)) << error;
    Write("List.vorn", d);  // found after Game.*, whatever its extension
    std::vector<uint8_t> other;
    ASSERT_TRUE(Pack_BuildDescriptor(4, "FirstWins", 0x11, other, &error));
    Write("Game.pak", other);
    // Game.pak is taken over List.vorn while both exist.
    EXPECT_EQ(Archive_LocateDataArchive(Folder()), "FirstWins");
    EXPECT_EQ(g_ArchiveExt, ".assets");
    fs::remove(Path("Game.pak"));
    // With Game.pak gone, the lookup falls through to List.vorn.
    EXPECT_EQ(Archive_LocateDataArchive(Folder()), "SecretKeyString");
    EXPECT_EQ(g_ArchiveExt, ".pak");
}

TEST_F(ArchiveDiscovery, UnsoundDescriptorsAreIgnored) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(Pack_BuildDescriptor(1, "Key", 3, good, nullptr));
    // Offsets come from the current key settings, so the cases hit the guard, length and extension
    // fields wherever that layout puts them.
    const ArchiveDescriptorParams& p = Archive_KeySettings().descriptor;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"guard", good},
        {"length 0", good},
        {"length 200", good},
        {"extension 8", good},
    };
    // Each case starts from the same good bytes and breaks one field: a flipped guard bit, a
    // length of 0 or 200, or an extension index of 8.
    cases[1].bytes[p.guardOffset] ^= 1;
    cases[2].bytes[p.lengthOffset] = 0;
    cases[3].bytes[p.lengthOffset] = 200;
    cases[4].bytes[p.extIndexOffset] = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, so the check below shows whether this case changed it.
        g_ArchiveExt = ".vorn";
        Write("Game.vorn", c.bytes);
        // Every unsound descriptor yields no key string and leaves the extension as it was.
        EXPECT_EQ(Archive_LocateDataArchive(Folder()), "");
        EXPECT_EQ(g_ArchiveExt, ".vorn");
    }
    // A folder that does not exist also yields an empty string.
    EXPECT_EQ(Archive_LocateDataArchive(Folder() + "none/"), "");
}

TEST_F(ArchiveDiscovery, FolderListingIsSortedAndMatchesExtensionInAnyCase) {
    for (const char* n : {"b.vorn", "A.VORN", "c.txt", "a.vorn", ".vorn"}) Write(n, {1});
    fs::create_directories(dir_ / "dir.vorn");
    std::vector<std::string> expect = {"A.VORN", "a.vorn", "b.vorn"};
    // Lists only files whose name ends in the extension, in any case, with something before it.
    // They are sorted bytewise, so A.VORN precedes a.vorn; c.txt, the bare .vorn and the folder
    // dir.vorn are left out.
    EXPECT_EQ(Archive_ListFolderArchives(Folder(), ".vorn"), expect);
}
