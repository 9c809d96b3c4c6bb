/*
 * Checks the save stream's byte layout and its guards by writing fields into g_SaveBuffer and
 * reading them back through the same globals. Helpers write with Save_BeginWrite and read with
 * Save_BeginRead, then check g_SavePos, g_SaveOverrun and Save_BytesLeft. Text fields carry a
 * length of 1, 2 or 4 bytes. Damaged lengths, reads past the end and texts too long for their
 * width are each checked for what comes back and where the position is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/TextEncoding.h"
#include "save/SaveStream.h"

namespace {

// Runs the writer twice, first after Save_BeginWrite(true) and then after Save_BeginWrite(false),
// and requires both passes to end at the same g_SavePos, so the two passes agree on size; the
// buffer of the second pass is returned.
std::vector<uint8_t> Written(void (*write)()) {
    Save_BeginWrite(true);
    write();
    const int64_t measured = g_SavePos;
    Save_BeginWrite(false);
    write();
    EXPECT_EQ(g_SavePos, measured);
    return g_SaveBuffer;
}

TEST(SaveStream, TitleLayoutAndVersionBytes) {
    const auto image = Written([] {
        Save_WriteText("abc", 2);
        Save_WriteShort(SAVE_FORMAT_VERSION);
    });
    // The two-byte length 4 counts the three letters plus the terminating zero; the version
    // follows as two little-endian bytes.
    EXPECT_EQ(image, (std::vector<uint8_t>{0x04, 0x00, 'a', 'b', 'c', 0x00, 0x8C, 0x00}));
}

TEST(SaveStream, ReadsAtTheEdgeAndRefusesPastIt) {
    Save_BeginRead({7, 1});
    EXPECT_EQ(Save_ReadByte(), 7);
    EXPECT_EQ(Save_ReadShort(), 0);  // one byte left: overrun, position kept
    EXPECT_EQ(g_SaveOverrun, 1);
    EXPECT_EQ(g_SavePos, 1);
    EXPECT_EQ(Save_ReadByte(), 1);  // a field ending exactly at the end is read
    EXPECT_EQ(g_SavePos, 2);
}

TEST(SaveStream, TextFieldsOfEveryWidthRoundTrip) {
    const auto image = Written([] {
        // An empty text still takes a length field, so the later fields must follow it.
        Save_WriteText("", 1);
        Save_WriteText("route", 1);
        Save_WriteText("héros", 2);
        // 40000 bytes exceed the 32767 an int16 length can hold, so this text needs the four-byte
        // width.
        Save_WriteText(std::string(40000, 'x'), 4);
    });
    Save_BeginRead(image);
    EXPECT_EQ(Save_ReadText(1), "");
    EXPECT_EQ(Save_ReadText(1), "route");
    EXPECT_EQ(Save_ReadText(2), "héros");
    EXPECT_EQ(Save_ReadText(4).size(), 40000u);
    EXPECT_EQ(g_SaveOverrun, 0);
    EXPECT_EQ(Save_BytesLeft(), 0);
}

TEST(SaveStream, OverlongTextIsCutAtACharacterBoundaryAndKeepsLaterFields) {
    // 127 two-byte characters = 254 bytes fit a byte length; one more does not,
    // and the cut must not split it.
    std::string text;
    for (int i = 0; i < 128; ++i) text += "é";
    Save_BeginWrite(false);
    Save_WriteText(text, 1);
    Save_WriteByte(9);
    Save_BeginRead(g_SaveBuffer);
    const std::string read = Save_ReadText(1);
    // Cutting at 255 bytes would end inside the 128th character, so the field keeps 254.
    EXPECT_EQ(read.size(), 254u);
    EXPECT_EQ(Text_Utf8ToWide(read).size(), 127u);
    // The byte written after the cut text reads back, so the stored length matches the bytes
    // actually written.
    EXPECT_EQ(Save_ReadByte(), 9);
}

TEST(SaveStream, DamagedLengthsAreRefusedWithoutReading) {
    struct Case {
        std::vector<uint8_t> image;
        int width;
    } cases[] = {
        {{0xFF, 0xFF, 'a', 0}, 2},              // negative int16 length
        {{0x00, 0x00, 0x00, 0x80, 'a'}, 4},     // negative int32 length
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, 4},  // far past the end
        {{0x05, 'a', 'b'}, 1},                  // a little past the end
    };
    for (const Case& c : cases) {
        Save_BeginRead(c.image);
        EXPECT_EQ(Save_ReadText(c.width), "");
        EXPECT_EQ(g_SaveOverrun, 1);
    }
}

TEST(SaveStream, CodePageTextsAreConvertedExceptInMoveCommands) {
    const int savedLanguage = g_LanguageSetting;
    const int savedUtf8 = g_SaveStringsUtf8;
    const std::string sjis = "\x83\x41";  // katakana A in Shift-JIS
    g_LanguageSetting = 0;
    // Two fields holding the same three bytes, the first with a two-byte length and the second
    // with a one-byte length.
    Save_BeginRead({3, 0, 0x83, 0x41, 0, 3, 0x83, 0x41, 0});
    g_SaveStringsUtf8 = 0;
    const std::string converted = Save_ReadText(2);
    const std::string kept = Save_ReadText(1);
    // The settings are put back before the checks, so later tests start from the values they had.
    g_SaveStringsUtf8 = savedUtf8;
    g_LanguageSetting = savedLanguage;
    EXPECT_EQ(converted, "\xE3\x82\xA2");
    EXPECT_EQ(kept, sjis);
}

}  // namespace
