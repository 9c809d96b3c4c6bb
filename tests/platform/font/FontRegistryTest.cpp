/*
 * Checks how font families are found: by case-insensitive exact name, by localised name, through
 * private files added and removed at run time, and through system face names mapped to available
 * families. RenamedDejaVu builds a font file whose family nothing else provides, so private-file
 * lookups cannot be satisfied by an installed copy.
 */
#include "platform/font/FontAlias.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontRegistry.h"
#include "platform/font/FontTestSupport.h"
#include "platform/font/KitFont.h"

#include <cstring>
#include <filesystem>

namespace {

// A copy of DejaVu Sans whose family is "Vornts Sans": the name table's
// "DejaVu" becomes "Vornts" (same length, so no offsets move), giving a family
// that no system has installed.
std::vector<uint8_t> RenamedDejaVu() {
    // The file is read as big-endian: the table count is at offset 4, and 16-byte table records
    // begin at 12, each holding a tag, an offset at +8 and a length at +12.
    std::vector<uint8_t> f = ReadAll(kDejaVuSans);
    auto u16 = [&](size_t o) { return static_cast<size_t>(f[o] << 8 | f[o + 1]); };
    auto u32 = [&](size_t o) { return static_cast<size_t>(u16(o) << 16 | u16(o + 2)); };
    const size_t tables = u16(4);
    for (size_t i = 0; i < tables; ++i) {
        size_t rec = 12 + i * 16;
        if (std::memcmp(&f[rec], "name", 4) != 0) continue;
        size_t off = u32(rec + 8), len = u32(rec + 12);
        const char from[] = "DejaVu", to[] = "Vornts";
        // Each position in the name table is tested both as 6 ASCII bytes and as 6 two-byte
        // characters with a zero high byte. Stopping 12 bytes before the end keeps the wide test
        // inside the table.
        for (size_t p = off; p + 12 <= off + len; ++p) {
            if (std::memcmp(&f[p], from, 6) == 0) std::memcpy(&f[p], to, 6);
            bool wide = true;
            for (int k = 0; k < 6 && wide; ++k)
                wide = f[p + 2 * k] == 0 && f[p + 2 * k + 1] == static_cast<uint8_t>(from[k]);
            if (wide)
                for (int k = 0; k < 6; ++k) f[p + 2 * k + 1] = static_cast<uint8_t>(to[k]);
        }
    }
    return f;
}

}  // namespace

TEST(FontRegistry, FamilyLookupIgnoresAsciiCase) {
    REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
    // Case-insensitive matching applies only to ASCII letters. A prefix or a trailing space does
    // not match.
    for (const char* name : {"DejaVu Sans", "dejavu sans", "DEJAVU SANS"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PlatFont_IsInstalled(name));
        EXPECT_EQ(KitFont_CountInstalled(name, -1), 1);
    }
    EXPECT_FALSE(PlatFont_IsInstalled("DejaVu"));  // exact family, not a prefix
    EXPECT_FALSE(PlatFont_IsInstalled("DejaVu Sans "));
}

TEST(FontRegistry, LocalisedFamilyNamesAreFound) {
    REQUIRE_FONT_FILE(kIpaGothic, "fonts-ipafont-gothic");
    EXPECT_TRUE(PlatFont_IsInstalled("IPAGothic"));
    EXPECT_TRUE(PlatFont_IsInstalled("IPAゴシック"));
}

TEST(FontRegistry, PrivateFontIsFoundByFamilyUntilRemoved) {
    REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
    std::string dir = FontTest_TempDir("private");
    std::string path = dir + "/Game Font.ttf";
    WriteAll(path, RenamedDejaVu());
    ASSERT_FALSE(PlatFont_IsInstalled("Vornts Sans"));
    EXPECT_EQ(KitFont_CountInstalled("Vornts Sans", 7), 0);

    ASSERT_EQ(PlatFont_AddPrivateFile(path), 1) << PlatFont_LastError();
    // Adding the same path again returns 1 without adding a second entry.
    EXPECT_EQ(PlatFont_AddPrivateFile(path), 1);  // twice counts once
    EXPECT_EQ(PlatFont_PrivateFiles(), std::vector<std::string>{path});
    EXPECT_TRUE(PlatFont_IsInstalled("vornts sans"));
    EXPECT_EQ(KitFont_CountInstalled("VORNTS SANS", 7), 1);

    int h = CreateFontToHandle("Vornts Sans", 20, 5, KITFONT_NORMAL, KITCHARSET_UTF8, 0, 0, -1);
    ASSERT_GT(h, 0);
    EXPECT_STREQ(FontHandles_Get(h)->primary->family_name, "Vornts Sans");

    // A game's copy of an installed family is the one used.
    std::string copy = dir + "/copy.ttf";
    WriteAll(copy, ReadAll(kDejaVuSans));
    ASSERT_EQ(PlatFont_AddPrivateFile(copy), 1) << PlatFont_LastError();
    FontFaceRef ref;
    // Once a private copy of an installed family is added, resolving that family must return the
    // private file.
    ASSERT_TRUE(FontReg_Resolve("DejaVu Sans", "en", false, false, &ref));
    EXPECT_EQ(ref.file, copy);
    EXPECT_TRUE(PlatFont_RemovePrivateFile(copy));
    EXPECT_TRUE(PlatFont_IsInstalled("Vornts Sans"));  // the other private file stays

    EXPECT_TRUE(PlatFont_RemovePrivateFile(path));
    // Removing a path that is no longer registered returns false.
    EXPECT_FALSE(PlatFont_RemovePrivateFile(path));
    EXPECT_FALSE(PlatFont_IsInstalled("Vornts Sans"));
    EXPECT_TRUE(PlatFont_PrivateFiles().empty());
    // A font made before the removal keeps drawing.
    EXPECT_GT(KitString_GetWidth("Abc", -1, h), 0);
}

TEST(FontRegistry, DamagedOrMissingFilesAreRefusedWithTheirName) {
    std::string dir = FontTest_TempDir("bad");
    WriteAll(dir + "/garbage.ttf", std::vector<uint8_t>(4096, 0x5A));
    WriteAll(dir + "/empty.ttf", {});
    // When the font file is missing, 64 zero bytes serve as the cut-short file.
    std::vector<uint8_t> head = FileExists(kDejaVuSans) ? ReadAll(kDejaVuSans) : std::vector<uint8_t>(64, 0);
    head.resize(64);  // the table directory cut short
    WriteAll(dir + "/cut.ttf", head);
    std::filesystem::create_directories(dir + "/folder.ttf");
    std::filesystem::create_symlink(kDejaVuSans, dir + "/link.ttf");  // a link in a game's folder
    for (const char* name : {"garbage.ttf", "empty.ttf", "cut.ttf", "folder.ttf", "missing.ttf", "link.ttf"}) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        // Each bad file (garbage, empty, truncated, a directory, missing, or a symbolic link) is
        // refused with 0, and the error names the path. None of them is registered.
        EXPECT_EQ(PlatFont_AddPrivateFile(path), 0);
        EXPECT_NE(PlatFont_LastError().find(path), std::string::npos) << PlatFont_LastError();
    }
    EXPECT_TRUE(PlatFont_PrivateFiles().empty());
}

TEST(FontRegistry, WindowsFacesCountAsInstalled) {
    // These system face names count as installed even though no file carries them. An empty name
    // or null counts as 0.
    for (const char* name : {"Meiryo", "MS UI Gothic", "Malgun Gothic", "Microsoft YaHei", "微軟正黑體", "Arial",
                             "segoe ui", "Times New Roman"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(KitFont_CountInstalled(name, -1), 1);
    }
    EXPECT_EQ(KitFont_CountInstalled("No Such Face Anywhere", -1), 0);
    EXPECT_EQ(KitFont_CountInstalled("", -1), 0);
    EXPECT_EQ(KitFont_CountInstalled(nullptr, -1), 0);
}

TEST(FontRegistry, WindowsFacesResolveToTheirStandIns) {
    struct Case {
        const char* face;
        const char* file;
        const char* package;
        const char* family;
    } cases[] = {
        {"Meiryo", kIpaGothic, "fonts-ipafont-gothic", "IPAPGothic"},
        {"MS Gothic", kIpaGothic, "fonts-ipafont-gothic", "IPAGothic"},
        {"MS Mincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "fonts-ipafont-mincho", "IPAMincho"},
        {"MS UI Gothic", kIpaGothic, "fonts-ipafont-gothic", "IPAPGothic"},
        {"Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2",
         "Liberation Sans"},
        {"Segoe UI", kDejaVuSans, "fonts-dejavu-core", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // A case whose file is absent is skipped with the package to install, rather than failing.
        if (!FileExists(c.file)) {
            std::printf("skipped %s: install %s\n", c.face, c.package);
            continue;
        }
        int h = CreateFontToHandle(c.face, 16, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0, 0, -1);
        ASSERT_GT(h, 0) << PlatFont_LastError();
        EXPECT_STREQ(FontHandles_Get(h)->primary->family_name, c.family);
    }
}

TEST(FontRegistry, UnknownFaceStillCreatesAFont) {
    REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
    // A face that matches nothing still yields a working font.
    int h = CreateFontToHandle("No Such Face Anywhere", 16, 5, KITFONT_NORMAL, KITCHARSET_UTF8, 0, 0, -1);
    ASSERT_GT(h, 0) << PlatFont_LastError();
    EXPECT_GT(KitString_GetWidth("Hello", -1, h), 0);
}

TEST(FontAlias, ComparesWithoutAsciiCaseOnly) {
    EXPECT_NE(FontAlias_Find("MEIRYO"), nullptr);
    // Folding lowercases ASCII only: full-width letters pass unchanged. Find needs the whole name,
    // so a suffix prevents a match.
    EXPECT_EQ(FontAlias_Fold("ＭＳ ゴシック Ab"), "ＭＳ ゴシック ab");
    EXPECT_EQ(FontAlias_Find("Meiryo2"), nullptr);
}
