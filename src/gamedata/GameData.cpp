/*
 * Holds the game's basic settings and loads them from Game.dat bytes. LoadBytes copies the current
 * object, grows the copy's lists to their minimum sizes and puts the bytes into g_DataReader under
 * a budget scope charged to GD_HOLD_GAMEDAT. ParseGameDat then reads the options, texts, a hidden
 * text and 16-bit values, and checks a closing byte. On success ApplyAdjustments clamps and forces
 * some fields before the copy replaces this object; on failure the language globals are restored
 * and a damaged or too-large report is shown once per path and content. Option, Value and Text
 * answer a static scratch slot for an out-of-range index.
 */
#include "gamedata/GameData.h"

#include <algorithm>
#include <set>
#include <string>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/Descramble.h"
#include "data/TextEncoding.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataLoad.h"
#include "platform/Format.h"

// The one instance the player uses; its lists stay empty until SetDefaults or a load sizes them.
GameData g_GameData;

namespace {

// Byte values accepted at the offset the file stores as its closing position; any other byte there
// makes the parse fail as damaged.
constexpr uint8_t kClosingBytes[] = {0xC2, 0xC3};
// Screen bounds applied after loading: width is clamped to 100..1920 and height to 100..1440.
constexpr int kMinScreenSize = 100;
constexpr int kMaxScreenWidth = 1920;
constexpr int kMaxScreenHeight = 1440;

// Only enlarges: a list already longer than n keeps its size and contents, so extra entries from a
// file survive.
template <typename T>
void GrowTo(std::vector<T>& list, size_t n) {
    if (list.size() < n)
        list.resize(n);
}

// What a file holds, in short: its size and an FNV-1a hash of its bytes.
std::string ContentKey(const std::vector<uint8_t>& bytes) {
    // The hash wraps mod 2^64; the size prefix keeps files of different lengths apart even when
    // their hashes match.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return std::to_string(bytes.size()) + ':' + std::to_string(h);
}

// Named with its path; the same damaged file read again (the title reads
// Game.dat once more) is reported only the first time. A file refused on its
// budget is said to be too large instead.
void ShowDamaged(const std::string& path, const std::string& contentKey, bool tooLarge) {
    // Lives for the whole run; a newline joins path and key, so a different file at the same path,
    // or the same bytes under another path, is still reported.
    static std::set<std::string> reported;
    if (!reported.insert(path + '\n' + contentKey).second) return;
    if (tooLarge) {
        Gamedata_ShowTooLarge(path);
        return;
    }
    Data_MessageBox(Msg_Translate("基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません") +
                        std::string("\r\n\r\n") + path,
                    Msg_Translate("読み込みエラー"));
}

void WarnNewerFormat(int formatVersion) {
    // Versions are stored times 100: 314 shows as 3.14, and 250 as 2.50 because %02d keeps the
    // leading zero.
    const std::string data = Fmt_Format("%d.%02d", formatVersion / 100, formatVersion % 100);
    const std::string player =
        Fmt_Format("%d.%02d", GAMEDATA_PLAYER_FORMAT / 100, GAMEDATA_PLAYER_FORMAT % 100);
    const char* format = Msg_Translate(
        "編集されたゲームデータのバージョンよりGame.exeのバージョンの方が\r\n古いため、クラッシュする可能性があります。\r\n"
        "その場合は新しいGame.exeを使用してください。\r\n\r\nゲームデータのバージョン:%s\r\nGame.exeのバージョン:%s");
    Data_MessageBox(Fmt_Format(format, data.c_str(), player.c_str()), Msg_Translate("エラー"));
}

// The language globals follow the options as soon as they are read, so that the
// file's own texts are converted with its own language.
void ApplyLanguage(const GameData& data) {
    // The option byte is read as signed, so 0xFF becomes -1 and takes the first branch with 0 and
    // 1; that branch takes the UI language from option 20, while any setting of 2 or more forces
    // g_EnglishUi to 1.
    const int setting = static_cast<int8_t>(data.options[OPT_LANGUAGE]);
    if (setting <= 1) {
        g_LanguageSetting = 1;
        g_EnglishUi = data.options[OPT_ENGLISH_MESSAGES];
    } else {
        g_LanguageSetting = setting;
        g_EnglishUi = 1;
    }
}

// Reads the hidden text 2: character i is the file byte at T1[i] + T2[i] (mod 65536).
bool ReadHiddenText(DataReader& reader, int32_t length, int32_t t1, int32_t t2, std::string& out) {
    const std::vector<uint8_t>& file = reader.Buffer();
    // Each table holds length 16-bit entries and must fit whole in the file before any entry is
    // read; the sum is done in 64 bits so a large start cannot wrap.
    const uint64_t tableBytes = 2ull * static_cast<uint64_t>(length);
    for (int32_t at : {t1, t2})
        if (at < 0 || static_cast<uint64_t>(at) + tableBytes > file.size())
            return false;
    for (int32_t i = 0; i < length; ++i) {
        const size_t a = static_cast<size_t>(t1) + 2 * static_cast<size_t>(i);
        const size_t b = static_cast<size_t>(t2) + 2 * static_cast<size_t>(i);
        const uint16_t first = static_cast<uint16_t>(file[a] | (file[a + 1] << 8));
        const uint16_t second = static_cast<uint16_t>(file[b] | (file[b + 1] << 8));
        // The sum wraps to 16 bits: 0xFFF0 plus 0x0020 gives 0x0010, so only the first 65536 bytes
        // of the file can be named.
        const uint16_t offset = static_cast<uint16_t>(first + second);
        if (offset >= file.size())
            return false;
        // out was sized to length by the caller, so each character is written in place.
        out[static_cast<size_t>(i)] = static_cast<char>(file[offset]);
    }
    return true;
}

// Parses Game.dat from the reader into data. False for a damaged file.
bool ParseGameDat(DataReader& reader, const std::string& path, bool warnings, GameData& data) {
    DataFileHeader header;
    // The header gives the string encoding and the body start, and it drives the in-place
    // descrambling done before the cursor moves to the body.
    if (!DataFile_ReadHeader(reader.Buffer(), DATAFILE_GAMEDAT, 'M', &header))
        return false;
    data.stringsUtf8 = header.utf8 ? 1 : 0;
    reader.SetStringsUtf8(header.utf8);
    reader.SetLocale(nullptr);
    DataFile_UnscrambleBody(reader.MutableBuffer(), header, path);
    reader.Seek(header.bodyStart);

    const int32_t optionCount = reader.ReadCount(1);
    // Each list is charged with Gamedata_TakeList before it grows, so a count past the budget
    // fails the parse instead of allocating.
    if (!Gamedata_TakeList(reader, optionCount, 1))
        return false;
    // A file with fewer options than GAMEDATA_OPTION_COUNT leaves the rest at the values the copy
    // already held.
    GrowTo(data.options, static_cast<size_t>(optionCount));
    if (optionCount > 0)
        reader.ReadBytes(data.options.data(), static_cast<size_t>(optionCount));
    if (reader.Failed())
        return false;
    // Applied before the texts are read, so they are converted with the file's language; LoadBytes
    // restores the globals if the parse later fails.
    ApplyLanguage(data);

    const int32_t textCount = reader.ReadCount(4);
    if (!Gamedata_TakeList(reader, textCount, sizeof(std::string)))
        return false;
    GrowTo(data.texts, static_cast<size_t>(textCount));
    // The loop stops at the first failure; the flag is checked again after the next reads.
    for (int32_t i = 0; i < textCount && !reader.Failed(); ++i)
        data.texts[i] = Gamedata_ReadText(reader);

    // Offset of the closing byte, checked only at the very end.
    const int32_t closingAt = reader.ReadInt();
    const int32_t hiddenLength = reader.ReadInt();
    // Each hidden character needs a 2-byte entry in each table, so a length over half the file is
    // refused; length + 1 bytes are charged for the text.
    if (reader.Failed() || hiddenLength < 0 ||
        static_cast<uint64_t>(hiddenLength) * 2 > reader.Size() || !Gamedata_TakeList(reader, int64_t{hiddenLength} + 1, 1))
        return false;
    // SetMinimumSizes gave texts at least 13 entries, so index 2 exists whatever the file's text
    // count.
    data.texts[2].assign(static_cast<size_t>(hiddenLength), '\0');

    const int32_t valueCount = reader.ReadCount(2);
    if (!Gamedata_TakeList(reader, valueCount, sizeof(int16_t)))
        return false;
    GrowTo(data.values, static_cast<size_t>(valueCount));
    for (int32_t i = 0; i < valueCount; ++i)
        data.values[i] = reader.ReadShort();
    if (reader.Failed())
        return false;

    // values has at least 22 entries, so index 18 is readable even from a file storing fewer; the
    // warning only shows when the caller asks for it, and loading goes on.
    if (warnings && data.values[VAL_FORMAT_VERSION] > GAMEDATA_PLAYER_FORMAT)
        WarnNewerFormat(data.values[VAL_FORMAT_VERSION]);

    const int32_t table1 = reader.ReadInt();
    const int32_t table2 = reader.ReadInt();
    if (reader.Failed())
        return false;
    // A length of 0 leaves text 2 empty and skips reading the tables.
    if (hiddenLength > 0 && !ReadHiddenText(reader, hiddenLength, table1, table2, data.texts[2]))
        return false;

    if (closingAt < 0 || static_cast<size_t>(closingAt) >= reader.Size())
        return false;
    const uint8_t closing = reader.Buffer()[static_cast<size_t>(closingAt)];
    return std::find(std::begin(kClosingBytes), std::end(kClosingBytes), closing) !=
           std::end(kClosingBytes);
}

// Runs only on the parsed copy after a successful parse.
void ApplyAdjustments(GameData& data) {
    for (int i = 1; i <= 14; ++i)
        data.values[i] = std::max<int16_t>(data.values[i], 1);
    data.values[VAL_SCREEN_WIDTH] =
        std::clamp<int16_t>(data.values[VAL_SCREEN_WIDTH], kMinScreenSize, kMaxScreenWidth);
    data.values[VAL_SCREEN_HEIGHT] =
        std::clamp<int16_t>(data.values[VAL_SCREEN_HEIGHT], kMinScreenSize, kMaxScreenHeight);
    // Options 22 to 31 are overwritten whatever the file held: 23 becomes 0, all the others 1.
    for (int i = 22; i <= 31; ++i)
        data.options[i] = i == 23 ? 0 : 1;
    // Without a custom screen the clamped size is replaced by one derived from the tile option: 16
    // gives 320 by 240, and 32 gives 640 by 480.
    if (data.options[OPT_CUSTOM_SCREEN] == 0) {
        const int tile = static_cast<int8_t>(data.options[OPT_TILE_SIZE]);
        data.values[VAL_SCREEN_WIDTH] = static_cast<int16_t>(20 * tile);
        data.values[VAL_SCREEN_HEIGHT] = static_cast<int16_t>(15 * tile);
    }
    // A file without UTF-8 strings whose data version reads 10000 or more gets 229 instead.
    if (!data.stringsUtf8 && data.values[VAL_DATA_VERSION] >= 10000)
        data.values[VAL_DATA_VERSION] = 229;
}

}  // namespace

// Options and values are assigned exactly their counts, which drops any extras; texts are only
// grown, then every entry is cleared.
void GameData::SetDefaults() {
    options.assign(GAMEDATA_OPTION_COUNT, 0);
    // Pairs of option index and default value; any option not listed stays 0.
    const uint8_t optionDefaults[][2] = {
        {0, 32}, {1, 8}, {2, 8}, {3, 1}, {4, 60}, {5, 1}, {7, 3}, {11, 6}, {12, 6},
        {15, 4}, {16, 4}, {17, 1}, {19, 1},
    };
    for (const auto& d : optionDefaults)
        options[d[0]] = d[1];
    for (int i = 22; i <= 33; ++i)
        options[i] = 1;

    values.assign(GAMEDATA_VALUE_COUNT, 0);
    // Values 1 to 14 get pairs of powers of two: 1,1,2,2,4,4 and so on up to 64,64.
    for (int step = 0; step < 7; ++step) {
        values[1 + 2 * step] = static_cast<int16_t>(1 << step);
        values[2 + 2 * step] = static_cast<int16_t>(1 << step);
    }
    values[VAL_DATA_VERSION] = 10000;
    values[VAL_SCREEN_WIDTH] = 640;
    values[VAL_SCREEN_HEIGHT] = 480;
    values[VAL_FORMAT_VERSION] = GAMEDATA_PLAYER_FORMAT;

    GrowTo(texts, GAMEDATA_TEXT_COUNT);
    std::fill(texts.begin(), texts.end(), std::string());
    texts[TXT_TITLE] = Msg_Translate("新規ゲーム名");
    texts[1] = "0000-0000";
}

int GameData::LoadBytes(std::vector<uint8_t> file, const std::string& path, bool warnings) {
    // Parsed into a copy: a damaged file leaves the settings (and the language)
    // as they were instead of half overwritten.
    GameData parsed = *this;
    // Growing the copy lets the parser index fixed entries even when this object was empty or
    // short.
    parsed.SetMinimumSizes();
    // Saved because ParseGameDat changes the language globals as soon as the options are read.
    const int language = g_LanguageSetting;
    const int englishUi = g_EnglishUi;
    // Taken before the bytes move into the reader, where the body is descrambled in place.
    const std::string contentKey = ContentKey(file);
    g_DataReader.Reset(std::move(file));
    bool ok = false;
    {
        // The scope covers only the parse; Keep must run before the scope closes, and it replaces
        // Game.dat's held amount with what this parse charged.
        Gamedata_BudgetScope budget(g_DataReader.Size(), GD_HOLD_GAMEDAT);
        ok = ParseGameDat(g_DataReader, path, warnings, parsed);
        if (ok) budget.Keep();
    }
    // The reader's buffer is freed on both success and failure.
    Data_FreeBuffer();
    if (!ok) {
        g_LanguageSetting = language;
        g_EnglishUi = englishUi;
        // The refusal flag outlives the closed scope, so it still tells a too-large file from a
        // damaged one.
        ShowDamaged(path, contentKey, Gamedata_BudgetRefused());
        return 0;
    }
    // Adjustments run before the copy replaces this object, so callers never see unadjusted
    // values.
    ApplyAdjustments(parsed);
    *this = std::move(parsed);
    return 1;
}

void GameData::SetMinimumSizes() {
    GrowTo(options, GAMEDATA_OPTION_COUNT);
    GrowTo(texts, GAMEDATA_TEXT_COUNT);
    GrowTo(values, GAMEDATA_VALUE_COUNT);
}

uint8_t& GameData::Option(int i) {
    // An out-of-range index answers one shared static reset to 0 on each such call; writes to it
    // are lost at the next out-of-range call.
    static uint8_t scratch;
    if (i < 0 || i >= static_cast<int>(options.size()))
        return scratch = 0;
    return options[i];
}

int16_t& GameData::Value(int i) {
    static int16_t scratch;
    if (i < 0 || i >= static_cast<int>(values.size()))
        return scratch = 0;
    return values[i];
}

std::string& GameData::Text(int i) {
    // An out-of-range index answers a shared static string that is cleared on each such call.
    static std::string scratch;
    if (i < 0 || i >= static_cast<int>(texts.size())) {
        scratch.clear();
        return scratch;
    }
    return texts[i];
}
