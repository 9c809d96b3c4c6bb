/*
 * Exercises DataReader, a cursor over a byte buffer, against bytes built with ByteWriter or
 * written by hand: little-endian integers, count-prefixed strings, bounds failures and the header
 * read by Data_ReadHeader10. A failed read leaves the position where it was, returns zero or
 * empty, and sets a flag that stays set, so later reads also yield nothing. Strings either pass
 * through as UTF-8 or are converted from the code page of the locale set on the reader, as
 * SetStringsUtf8 chooses. The last test drives the shared g_DataReader that Data_LoadFile fills.
 */
#include <gtest/gtest.h>

#include "data/TextEncoding.h"
#include "gamedata/DataReader.h"
#include "writer/ByteWriter.h"

namespace {

TEST(DataReader, ReadsWhatTheWriterWrote) {
    ByteWriter w;
    // Each writer call returns the writer, so values chain; the reader must read them back in the
    // same order and widths, after which AtEnd holds with no failure recorded.
    w.U8(0xFE).I16(-2).I32(-123456).Str("あ").U8(7);
    DataReader r(w.Take());
    r.SetStringsUtf8(true);
    EXPECT_EQ(r.ReadByte(), 0xFE);
    EXPECT_EQ(r.ReadShort(), -2);
    EXPECT_EQ(r.ReadInt(), -123456);
    EXPECT_EQ(r.ReadString(), "あ");
    EXPECT_EQ(r.ReadByte(), 7);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

TEST(ByteWriter, PatchesAndShortStrings) {
    ByteWriter w;
    w.I32(0).ShortStr("ab").U64(0x0102030405060708ull);
    w.PatchI32(0, 0x11223344);
    // Size is 4 + 3 + 8 = 15, so offset 13 leaves only 2 of the 4 bytes; the patch is dropped, not
    // clipped, as the expected bytes show.
    w.PatchI32(w.Size() - 2, 1);  // would run past the end: ignored
    // The patched int starts with 0x44, ShortStr writes a one-byte length 2 with no terminator,
    // and the 64-bit value ends with its high byte 1.
    const std::vector<uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 2, 'a', 'b', 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(w.Data(), expected);
}

TEST(DataReader, StringEdgeCases) {
    // Hand-written: n = 1 with one NUL; n = 0; a NUL before the end of n bytes.
    const std::vector<uint8_t> bytes = {1, 0, 0, 0, 0,                    // ""
                                        0, 0, 0, 0,                       // "" moving by 4 only
                                        5, 0, 0, 0, 'a', 'b', 0, 'c', 0,  // "ab", then skip "c\0"
                                        9, 0, 0, 0};
    DataReader r(bytes);
    r.SetStringsUtf8(true);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.Pos(), 5u);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.Pos(), 9u);
    // The string stops at the first NUL, but the cursor still moves past all 5 counted bytes, from
    // 9 to 18, which the following ReadInt of 9 proves.
    EXPECT_EQ(r.ReadString(), "ab");
    EXPECT_EQ(r.ReadInt(), 9);
    EXPECT_FALSE(r.Failed());
}

TEST(DataReader, StringsConvertUnlessFlaggedUtf8) {
    const std::string sjis = "\x82\xa0";
    ByteWriter w;
    w.RawStr(sjis).RawStr(sjis);
    DataReader r(w.Take());
    r.SetLocale("jpn_jpn.932");
    // With the flag off the bytes are converted through the locale's code page; turning it on
    // makes the next string come back byte for byte.
    r.SetStringsUtf8(false);
    EXPECT_EQ(r.ReadString(), "あ");
    r.SetStringsUtf8(true);
    EXPECT_EQ(r.ReadString(), sjis);

    ByteWriter korean(false, "KOR_KOR.949");
    korean.Str("한");
    EXPECT_EQ(korean.Data().size(), 4u + 3u);
    DataReader k(korean.Take());
    k.SetLocale("KOR_KOR.949");
    EXPECT_EQ(k.ReadString(), "한");
}

TEST(DataReader, ReadsPastTheEndFailAndStaySticky) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*read)(DataReader&);
    };
    // ReadCount(n) fails when the count times n needs more bytes than follow it: 100 × 4 = 400
    // against 4 left; 0xFFFFFFFF and 0xFFFFFFFE read as -1 and -2.
    const Case cases[] = {
        {"int from 3 bytes", {1, 2, 3}, [](DataReader& r) { EXPECT_EQ(r.ReadInt(), 0); }},
        {"short from 1 byte", {1}, [](DataReader& r) { EXPECT_EQ(r.ReadShort(), 0); }},
        {"byte from nothing", {}, [](DataReader& r) { EXPECT_EQ(r.ReadByte(), 0); }},
        {"string longer than file", {50, 0, 0, 0, 'a'}, [](DataReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
        {"negative string count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},
         [](DataReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
        {"huge string count", {0xFF, 0xFF, 0xFF, 0x7F}, [](DataReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
        {"bytes past end", {1, 2}, [](DataReader& r) { EXPECT_TRUE(r.ReadBytes(3).empty()); }},
        {"count too big for bytes left", {100, 0, 0, 0, 1, 2, 3, 4},
         [](DataReader& r) { EXPECT_EQ(r.ReadCount(4), 0); }},
        {"negative count", {0xFE, 0xFF, 0xFF, 0xFF}, [](DataReader& r) { EXPECT_EQ(r.ReadCount(1), 0); }},
        {"seek past end", {1}, [](DataReader& r) { EXPECT_FALSE(r.Seek(2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataReader r(c.bytes);
        r.SetStringsUtf8(true);
        const size_t before = r.Pos();
        c.read(r);
        EXPECT_TRUE(r.Failed());
        // Position 0 before and after shows a failed read undoes even the 4-byte count it had
        // already taken.
        EXPECT_EQ(r.Pos(), before);
        // Once failed, even a read that would fit yields nothing.
        EXPECT_EQ(r.ReadByte(), 0);
        EXPECT_TRUE(r.Failed());
    }
}

TEST(DataReader, CountThatFitsIsAccepted) {
    ByteWriter w;
    w.I32(2).I32(10).I32(20);
    DataReader r(w.Take());
    // A count of 2 items of 4 bytes needs 8, exactly what remains.
    EXPECT_EQ(r.ReadCount(4), 2);
    EXPECT_FALSE(r.Failed());
}

TEST(DataReader, Header10) {
    const uint8_t seeds[3] = {0, 0, 0};
    ByteWriter w(true);
    w.Header10('C', seeds, 0x5A).U8(0xC2);
    DataReader r(w.Take());
    DataHeader10 h;
    // Reading the header also sets the reader's string mode, so StringsUtf8 follows h.utf8, and
    // below it overrides the true set on rm.
    ASSERT_TRUE(Data_ReadHeader10(r, 'C', h));
    EXPECT_TRUE(h.plain);
    EXPECT_TRUE(h.utf8);
    EXPECT_TRUE(r.StringsUtf8());
    EXPECT_FALSE(h.HasSeeds());
    EXPECT_EQ(h.check, 0x5A);
    EXPECT_EQ(r.Pos(), DATA_HEADER10_SIZE);

    // Another file's kind letter, a seeded header, no 'U'.
    const uint8_t seeded[3] = {3, 0, 9};
    ByteWriter m(false);
    m.Header10('M', seeded);
    DataReader rm(m.Take());
    rm.SetStringsUtf8(true);
    // An 'M' header read while expecting 'C' still succeeds; nonzero seeds make HasSeeds true and
    // plain false, where the all-zero seeds above gave the reverse.
    ASSERT_TRUE(Data_ReadHeader10(rm, 'C', h));
    EXPECT_FALSE(h.plain);
    EXPECT_FALSE(h.utf8);
    EXPECT_FALSE(rm.StringsUtf8());
    EXPECT_TRUE(h.HasSeeds());
    EXPECT_EQ(h.seeds[2], 9);

    DataReader shortFile(std::vector<uint8_t>(9, 0));
    EXPECT_FALSE(Data_ReadHeader10(shortFile, 'C', h));
    EXPECT_TRUE(shortFile.Failed());
}

}  // namespace

#include "data/TempDir.h"

TEST(DataReader, LoadFileReadsTheWholeFileOrReportsItMissingOrTooLarge) {
    TempDir dir;
    const std::string path = dir.Write("BasicData/TileSetData.dat", std::string("\x01\x00\x02", 3));
    // The lowercase path finds the mixed-case file, and a limit equal to the size is accepted.
    ASSERT_EQ(Data_LoadFile(dir / "basicdata/tilesetdata.dat", 3), DATA_LOADED);
    EXPECT_EQ(g_DataReader.Size(), 3u);
    EXPECT_EQ(g_DataReader.ReadByte(), 1);
    // Bytes 0x00, 0x02 read little-endian give 0x0200.
    EXPECT_EQ(g_DataReader.ReadShort(), 0x0200);
    g_DataReader.Fail();
    Data_FreeBuffer();
    EXPECT_EQ(Data_LoadFile(dir / "BasicData/Missing.dat", 100), DATA_MISSING);
    EXPECT_EQ(g_DataReader.Size(), 0u);
    // A fresh load clears the failure flag set before Data_FreeBuffer.
    EXPECT_EQ(Data_LoadFile(path, 100), DATA_LOADED);
    EXPECT_FALSE(g_DataReader.Failed());
    // One byte past the kind's limit: refused, and nothing is held.
    EXPECT_EQ(Data_LoadFile(path, 2), DATA_TOO_LARGE);
    EXPECT_EQ(g_DataReader.Size(), 0u);
    Data_FreeBuffer();
}
