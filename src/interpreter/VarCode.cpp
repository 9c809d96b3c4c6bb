/*
 * Decodes a 32-bit variable code into the store it names, then reads or writes it. The stores are
 * literal numbers, per-map event self variables, common-event self integers and texts, integer
 * sets, plain strings, random numbers, system values, character fields of events and party
 * members, and database cells; the last three go through g_VarServices and the VarDb functions.
 * Each method tests the ranges in a fixed order, so a code reaches the first store whose range
 * holds it. mapIdOverride is consumed by the first non-database integer read or write, or any
 * string write, after it is set. String writes keep a running byte count against a total bound and
 * charge the work meter for copies, fresh memory and slot growth.
 */
#include "interpreter/VarCode.h"

#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/ScriptWork.h"

namespace {

// Inclusive at both ends.
bool In(int32_t c, int32_t first, int32_t last) { return c >= first && c <= last; }

std::string Decimal(int32_t c) { return std::to_string(c); }

// Formats the code into the translated target label used as the detail of error reports.
std::string Target(int32_t c) { return Fmt_Format(Msg_Translate("格納先 %d"), c); }

void ReportRetiredRead() {
    Var_Report(Msg_Translate("読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"), Var_Location(), "");
}

void ReportDbRefused(int which, int32_t code, bool text) {
    // which selects one message per database kind, so it must be 0, 1 or 2. text picks the second
    // table. Both tables are translated once, on first use.
    static const char* const kInt[3] = {
        Msg_Translate("ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました"),
        Msg_Translate("可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました"),
        Msg_Translate("システムDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました"),
    };
    static const char* const kText[3] = {
        Msg_Translate("ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました"),
        Msg_Translate("可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました"),
        Msg_Translate("システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました"),
    };
    Var_Report(text ? kText[which] : kInt[which], Var_Location(), Target(code));
}

// The character an information code names, or false when it names none that
// exists. Fills isParty and member (0 hero, 1..5 follower).
struct CharRef {
    // who is the id handed to the character services. isEvent is set only by EventRef. member
    // stays -1 for events and is 0 for the hero and 1 upward for followers from PartyRef.
    int who = 0;
    bool isEvent = false;
    int member = -1;
};

bool EventRef(int32_t c, CharRef& ref) {
    // Each character owns ten consecutive codes, and the last digit names the field:
    // VAR_EVENT_INFO_FIRST + 123 is character 12, field 3. Without a characterExists service
    // nothing is found.
    ref.who = (c - VAR_EVENT_INFO_FIRST) / 10;
    ref.isEvent = true;
    return g_VarServices.characterExists && g_VarServices.characterExists(ref.who);
}

// False for followers past the fifth (which read -1).
bool PartyRef(int32_t c, CharRef& ref) {
    // Member 0 maps to the hero and higher members to Var_FollowerRef. Existence is not checked
    // here, so callers follow with Exists.
    ref.member = (c - VAR_PARTY_INFO_FIRST) / 10;
    if (ref.member > VAR_MAX_FOLLOWERS) return false;
    ref.who = ref.member == 0 ? VAR_CHARACTER_HERO : Var_FollowerRef(ref.member);
    return true;
}

bool Exists(const CharRef& ref) {
    return g_VarServices.characterExists && g_VarServices.characterExists(ref.who);
}

// With a service missing, a read gives 0 and a write does nothing.
int32_t Get(const CharRef& ref, VarCharacterField f) {
    return g_VarServices.characterGet ? g_VarServices.characterGet(ref.who, f) : 0;
}

void Set(const CharRef& ref, VarCharacterField f, int32_t v) {
    if (g_VarServices.characterSet) g_VarServices.characterSet(ref.who, f, v);
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Whole tiles to half tiles, wrapping as the 32-bit field does.
int32_t Double(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 2u); }

int32_t ReadField(const CharRef& ref, int field) {
    switch (field) {
    // Fields 0 and 1 halve the stored half-tile coordinate to whole tiles, dividing toward zero
    // (-3 reads -1). Fields 2 and 3 give the half tiles as stored.
    case 0: return Get(ref, VAR_CHAR_X) / 2;
    case 1: return Get(ref, VAR_CHAR_Y) / 2;
    case 2: return Get(ref, VAR_CHAR_X);
    case 3: return Get(ref, VAR_CHAR_Y);
    case 4: return Get(ref, VAR_CHAR_HEIGHT);
    case 5: {
        // A negative shadow reads 0, and any other shadow reads only its low byte.
        const int32_t shadow = Get(ref, VAR_CHAR_SHADOW);
        return shadow < 0 ? 0 : (shadow & 0xFF);
    }
    // The direction is cut to 16 bits and sign-extended.
    case 6: return static_cast<int16_t>(Get(ref, VAR_CHAR_DIRECTION));
    case 7: return Get(ref, VAR_CHAR_PIXEL_X);
    case 8: return Get(ref, VAR_CHAR_PIXEL_Y);
    // Field 9 is the graphic name, a text, so integer reads of it, like any other field, give 0.
    default: return 0;
    }
}

// Clamps to 1..9, then fits the character's direction set. For a four-direction character every
// odd value (the diagonals and 5) becomes 2 if it is an event; for others, 7 and 9 become 8, and
// 1, 3 and 5 become 2. An eight-direction character keeps every value but 5, which becomes 2.
// Example: 12 clamps to 9, which a four-direction hero turns into 8.
int32_t WrittenDirection(int32_t value, bool isEvent, bool eightDirections) {
    int32_t d = std::clamp(value, 1, 9);
    if (!eightDirections && (d & 1)) {
        if (isEvent) return 2;
        return d >= 7 ? 8 : 2;
    }
    if (eightDirections && d == 5) return 2;
    return d;
}

void WriteField(Game_Variables& vars, const CharRef& ref, int field, int32_t value) {
    switch (field) {
    case 0: Set(ref, VAR_CHAR_X, Double(value)); break;
    case 1: Set(ref, VAR_CHAR_Y, Double(value)); break;
    case 2: Set(ref, VAR_CHAR_X, value); break;
    case 3: Set(ref, VAR_CHAR_Y, value); break;
    case 4: Set(ref, VAR_CHAR_HEIGHT, value); break;
    case 5:
        if (ref.isEvent && g_VarServices.eventRefresh) g_VarServices.eventRefresh(ref.who);
        // A character without a shadow list takes no shadow.
        if (Get(ref, VAR_CHAR_SHADOW) >= 0) Set(ref, VAR_CHAR_SHADOW, value & 0xFF);
        // The screen also records the written value untrimmed by the byte mask: the hero's cut to
        // 16 bits, and a follower's in full at index member - 1. A follower beyond that list's
        // size is not recorded.
        if (vars.screen && ref.member == 0) vars.screen->heroShadow = static_cast<int16_t>(value);
        if (vars.screen && ref.member >= 1 &&
            static_cast<size_t>(ref.member) <= vars.screen->followerShadows.size())
            vars.screen->followerShadows[ref.member - 1] = value;
        break;
    case 6:
        if (ref.isEvent && g_VarServices.eventRefresh) g_VarServices.eventRefresh(ref.who);
        // The eight-direction flag is read just before the write, and it decides how the value is
        // fitted.
        Set(ref, VAR_CHAR_DIRECTION, WrittenDirection(value, ref.isEvent, Get(ref, VAR_CHAR_EIGHT_DIRECTIONS) != 0));
        break;
    case 7:
        // Pixel writes become a slide by the difference from the current position, clamped to 32
        // bits: at x 100, writing 130 slides 30 across and 0 down.
        if (g_VarServices.characterSlide)
            g_VarServices.characterSlide(ref.who, Clamp32(static_cast<int64_t>(value) - Get(ref, VAR_CHAR_PIXEL_X)), 0);
        break;
    case 8:
        if (g_VarServices.characterSlide)
            g_VarServices.characterSlide(ref.who, 0, Clamp32(static_cast<int64_t>(value) - Get(ref, VAR_CHAR_PIXEL_Y)));
        break;
    default: break;
    }
}

std::string Graphic(const CharRef& ref) {
    return g_VarServices.characterGraphic ? g_VarServices.characterGraphic(ref.who) : std::string();
}

void SetGraphic(const CharRef& ref, const std::string& name) {
    if (g_VarServices.characterSetGraphic) g_VarServices.characterSetGraphic(ref.who, name);
}

}  // namespace

// Database cells are decoded first and leave mapIdOverride alone. Every other code consumes the
// override, so it applies to this one read only.
int32_t Game_Variables::ReadInt(int32_t c, DataBase* variableDb) {
    if (c >= VAR_USER_DB_FIRST) {
        const VarDbCell cell = Var_DecodeDbCell(c);
        return cell.which < 0 ? 0 : VarDb_ReadInt(cell, variableDb);
    }
    const int32_t overrideMap = mapIdOverride;
    mapIdOverride = -1;
    if (In(c, VAR_RETIRED_FIRST, VAR_RETIRED_LAST)) {
        ReportRetiredRead();
        return 0;
    }
    // Codes below the map-self range are literal numbers and read as themselves.
    if (c < VAR_MAP_SELF_FIRST) return c;
    if (c <= VAR_MAP_SELF_LAST) {
        const int map = overrideMap >= 0 ? overrideMap : Var_CurrentMapId();
        // Within a map, the event is the code's last five digits divided by 10 and the slot is its
        // last digit, so ...00123 is event 12, slot 3. An unset map, event or slot reads 0.
        const size_t e = static_cast<size_t>((c % 100000) / 10), s = static_cast<size_t>(c % 10);
        if (map < 0 || static_cast<size_t>(map) >= mapSelf.size()) return 0;
        const auto& events = mapSelf[static_cast<size_t>(map)];
        if (e >= events.size() || s >= events[e].size()) return 0;
        return events[e][s];
    }
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        // The common event is the code's last six digits divided by 100 and the slot is its last
        // two digits. Slots 5 to 9 hold texts, so they read 0, as unset slots do.
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if ((s >= 5 && s <= 9) || ce >= commonSelfInts.size() || s >= commonSelfInts[ce].size()) return 0;
        return commonSelfInts[ce][s];
    }
    if (In(c, VAR_SETS_FIRST, VAR_SETS_LAST)) {
        // The set index counts in blocks of 100000 from VAR_SETS_FIRST, and the element is the
        // code's last five digits. Outside either list the read gives 0.
        const size_t k = static_cast<size_t>((c - VAR_SETS_FIRST) / 100000), i = static_cast<size_t>(c % 100000);
        if (k >= intSets.size() || i >= intSets[k].size()) return 0;
        return intSets[k][i];
    }
    if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        // A string code read as an integer is reported and reads -1.
        Var_Report(Fmt_Format(Msg_Translate("「変数」呼び出し時の呼び出しIDが不適切です => ID %d"), c), Var_Location(), "");
        return -1;
    }
    if (In(c, VAR_RANDOM_FIRST, VAR_RANDOM_LAST)) {
        const uint32_t n = static_cast<uint32_t>(c - VAR_RANDOM_FIRST);
        // Gives 0 to n inclusive, n being the offset into the random range: code VAR_RANDOM_FIRST
        // + 6 reads 0 to 6.
        return static_cast<int32_t>(Var_Random(0) % (n + 1));
    }
    if (In(c, VAR_SYSTEM_FIRST, VAR_SYSTEM_LAST)) return GetSystemVar(c - VAR_SYSTEM_FIRST);
    if (In(c, VAR_EVENT_INFO_FIRST, VAR_EVENT_INFO_LAST)) {
        CharRef ref;
        if (!EventRef(c, ref)) return 0;
        return ReadField(ref, c % 10);
    }
    // A follower past the limit reads -1, and one that does not exist reads 0.
    if (In(c, VAR_PARTY_INFO_FIRST, VAR_PARTY_INFO_LAST)) {
        CharRef ref;
        if (!PartyRef(c, ref)) return -1;
        if (!Exists(ref)) return 0;
        return ReadField(ref, c % 10);
    }
    return 0;
}

// Charges the work meter for copying the text by its size, whatever code it came from.
std::string Game_Variables::ReadString(int32_t c, DataBase* variableDb) {
    std::string text = ReadStringUncharged(c, variableDb);
    ScriptWork_Charge(Interp_TextCopyUnits(text.size()));
    return text;
}

// Unlike ReadInt, plain strings and system strings are tested before database cells, and
// mapIdOverride is left alone. Integer-only codes and unknown ranges give VAR_ERROR_TEXT, while an
// unset text slot gives an empty string.
std::string Game_Variables::ReadStringUncharged(int32_t c, DataBase* variableDb) {
    if (In(c, VAR_RETIRED_FIRST, VAR_RETIRED_LAST)) {
        ReportRetiredRead();
        return VAR_ERROR_TEXT;
    }
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if (s < 5 || s > 9) return VAR_ERROR_TEXT;
        // Slot s holds text s - 5, so slot 7 is the third text of its event.
        if (ce >= commonSelfStrings.size() || s - 5 >= commonSelfStrings[ce].size()) return std::string();
        return commonSelfStrings[ce][s - 5];
    }
    if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        const size_t i = static_cast<size_t>(c % 1000000);
        return i < strings.size() ? strings[i] : std::string();
    }
    if (In(c, VAR_SYSTEM_STRING_FIRST, VAR_SYSTEM_STRING_LAST)) return GetSystemString(c - VAR_SYSTEM_STRING_FIRST);
    if (c >= VAR_USER_DB_FIRST) {
        const VarDbCell cell = Var_DecodeDbCell(c);
        return cell.which < 0 ? std::string(VAR_ERROR_TEXT) : VarDb_ReadString(cell, variableDb);
    }
    // Only field 9 of a character's ten codes is text: its graphic name.
    if (c % 10 == 9 && In(c, VAR_PARTY_INFO_FIRST, VAR_PARTY_INFO_LAST)) {
        CharRef ref;
        if (!PartyRef(c, ref) || !Exists(ref)) return VAR_ERROR_TEXT;
        return Graphic(ref);
    }
    if (c % 10 == 9 && In(c, VAR_EVENT_INFO_FIRST, VAR_EVENT_INFO_LAST)) {
        CharRef ref;
        if (!EventRef(c, ref)) return VAR_ERROR_TEXT;
        return Graphic(ref);
    }
    return VAR_ERROR_TEXT;
}

// Returns the stored text without copying or charging it. An unset slot gives a shared empty
// string, and a code that is not a plain text gives null. A later write that grows the lists may
// move their strings, so the pointer is good only until then.
const std::string* Game_Variables::PeekString(int32_t c) const {
    static const std::string kEmpty;
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if (s < 5 || s > 9) return nullptr;
        return ce < commonSelfStrings.size() && s - 5 < commonSelfStrings[ce].size() ? &commonSelfStrings[ce][s - 5]
                                                                                     : &kEmpty;
    }
    if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        const size_t i = static_cast<size_t>(c % 1000000);
        return i < strings.size() ? &strings[i] : &kEmpty;
    }
    return nullptr;
}

// A cell that does not decode and one the database refuses are reported with different messages.
// Either way the method returns before mapIdOverride is cleared.
void Game_Variables::WriteInt(int32_t c, int32_t value, DataBase* variableDb) {
    if (c >= VAR_USER_DB_FIRST) {
        const VarDbCell cell = Var_DecodeDbCell(c);
        if (cell.which < 0) {
            Var_Report(Fmt_Format(Msg_Translate("格納先 %d 代入値 %d  変数処理:エラー、代入できません"), c, value),
                       Var_Location(), "");
        } else if (!VarDb_WriteInt(cell, variableDb, value)) {
            ReportDbRefused(cell.which, c, false);
        }
        return;
    }
    const int32_t overrideMap = mapIdOverride;
    mapIdOverride = -1;
    if (In(c, VAR_MAP_SELF_FIRST, VAR_MAP_SELF_LAST)) {
        const int map = overrideMap >= 0 ? overrideMap : Var_CurrentMapId();
        if (map < 0) return;
        const size_t e = static_cast<size_t>((c % 100000) / 10), s = static_cast<size_t>(c % 10);
        // Unlike reads, map-self writes grow the map, event and slot lists as needed, and new
        // slots start at 0. A negative map id drops the write silently.
        if (mapSelf.size() <= static_cast<size_t>(map)) mapSelf.resize(static_cast<size_t>(map) + 1);
        auto& events = mapSelf[static_cast<size_t>(map)];
        if (events.size() <= e) events.resize(e + 1);
        if (events[e].size() <= s) events[e].resize(s + 1, 0);
        events[e][s] = value;
        return;
    }
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if (s >= 5 && s <= 9) {
            Var_Report(Msg_Translate("整数をコモンセルフの文字列域に代入しようとしました"), Var_Location(), Decimal(c));
            return;
        }
        // Common-self integer lists are never grown here, so a slot outside them is dropped
        // without a report.
        if (ce < commonSelfInts.size() && s < commonSelfInts[ce].size()) commonSelfInts[ce][s] = value;
        return;
    }
    if (In(c, VAR_SETS_FIRST, VAR_SETS_LAST)) {
        const size_t k = static_cast<size_t>((c - VAR_SETS_FIRST) / 100000), i = static_cast<size_t>(c % 100000);
        if (k < intSets.size() && i < intSets[k].size()) {
            intSets[k][i] = value;
            return;
        }
        // The report names the size that would hold this element, i + 1. Set 0 gets a different
        // message from the other sets.
        const int wanted = static_cast<int>(i) + 1;
        const std::string message =
            k == 0 ? Fmt_Format(Msg_Translate("エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください"), wanted)
                   : Fmt_Format(Msg_Translate("エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください"),
                                static_cast<int>(k), wanted);
        Var_Report(Var_Location(), message, Decimal(c));
        return;
    }
    // Codes below the system range that matched none of the stores above, literal numbers among
    // them, are ignored.
    if (c < VAR_SYSTEM_FIRST) return;
    if (c <= VAR_SYSTEM_LAST) {
        SetSystemVar(c - VAR_SYSTEM_FIRST, value);
        return;
    }
    CharRef ref;
    // Character writes reach WriteField only for an event that exists, or for a party member
    // within the limit that exists; all others are dropped.
    if (In(c, VAR_EVENT_INFO_FIRST, VAR_EVENT_INFO_LAST)) {
        if (EventRef(c, ref)) WriteField(*this, ref, c % 10, value);
    } else if (In(c, VAR_PARTY_INFO_FIRST, VAR_PARTY_INFO_LAST)) {
        if (PartyRef(c, ref) && Exists(ref)) WriteField(*this, ref, c % 10, value);
    }
}

void Var_ReportStringTooLong(int32_t c) {
    Var_Report(Fmt_Format(Msg_Translate("エラー：文字列が長すぎるため格納できません（1つの文字列は%dバイトまで）"),
                          static_cast<int>(VAR_STRING_MAX_BYTES)),
               Var_Location(), Target(c));
}

std::string Var_StringsTotalMessage() {
    return Fmt_Format(Msg_Translate("エラー：文字列の合計が大きすぎるため格納できません（すべての文字列の合計は%dバイトまで）"),
                      static_cast<int>(VAR_STRINGS_MAX_TOTAL_BYTES));
}

// A stringBytes below 0 means the count is unknown. The count is recounted when unknown, and also
// when the cached count would pass the bound, so a refusal rests on a fresh count. With the bound
// at B, a cached B - 10 and a grow of 20 trigger a recount, and a true count of B - 50 lets the
// write in. A grow of 0 or less always fits.
bool Game_Variables::HasRoomForBytes(int64_t grow, DataBase* variableDb) {
    if (grow <= 0) return true;
    if (stringBytes < 0 || stringBytes + grow > VAR_STRINGS_MAX_TOTAL_BYTES) {
        stringBytes = CountStringBytes(variableDb);
        stringPeak = std::max(stringPeak, stringBytes);
    }
    return stringBytes + grow <= VAR_STRINGS_MAX_TOTAL_BYTES;
}

bool Game_Variables::HasRoomForString(int32_t c, size_t oldBytes, size_t newBytes, DataBase* variableDb) {
    // A text that does not grow always fits. A refusal is reported against the code.
    if (newBytes <= oldBytes) return true;
    if (HasRoomForBytes(static_cast<int64_t>(newBytes - oldBytes), variableDb)) return true;
    Var_Report(Var_StringsTotalMessage(), Var_Location(), Target(c));
    return false;
}

// An unknown count stays unknown. When chargeFresh is set, bytes above the highest count seen are
// charged as fresh memory: with peak 1000 and count 990, a store adding 30 brings the count to
// 1020 and charges 20.
void Game_Variables::Stored(size_t oldBytes, size_t newBytes, bool chargeFresh) {
    if (stringBytes < 0) return;
    stringBytes += static_cast<int64_t>(newBytes) - static_cast<int64_t>(oldBytes);
    if (stringBytes > stringPeak) {
        if (chargeFresh) ScriptWork_Charge(Interp_TextFreshUnits(static_cast<uint64_t>(stringBytes - stringPeak)));
        stringPeak = stringBytes;
    }
}

namespace {
// The list grown to `size` slots: each slot made lands in pages taken anew,
// and moves once as the list grows (charged twice its size, fresh).
template <typename T>
void MakeSlots(std::vector<T>& list, size_t size) {
    // Never shrinks a list.
    if (list.size() >= size) return;
    ScriptWork_Charge(Interp_TextFreshUnits(2 * sizeof(T) * (size - list.size())));
    list.resize(size);
}

// A text kept in a buffer far larger than itself (cut in place, or made by
// cutting a longer text) gives the rest back, its bytes copied into a
// buffer of their size: the store's bound counts bytes, so a string cut to
// nothing must not keep the 8 MiB it held (a game cutting string after
// string would hold memory no count sees). A buffer grown by appends stays
// within twice its text and keeps its room.
constexpr size_t kBufferSlack = 64;
void FitBuffer(std::string& text) {
    // The buffer is kept when its capacity is at most twice the size plus 64. A 10-byte text in a
    // 200-byte buffer is refitted (200 > 84); in an 80-byte buffer it is not. shrink_to_fit is
    // only a request to the library.
    if (text.capacity() <= 2 * text.size() + kBufferSlack) return;
    ScriptWork_Charge(Interp_TextCopyUnits(text.size()));
    text.shrink_to_fit();
}

}  // namespace

// Every string write clears mapIdOverride, and the copy charge is paid even for a text that is
// later refused. The stores are tried in this order: too long, retired, common-self texts, plain
// strings, system strings, database cells, character graphics. A code left over is reported
// together with its text.
void Game_Variables::WriteString(int32_t c, DataBase* variableDb, std::string text) {
    mapIdOverride = -1;
    // A text stored was made or copied to be handed here.
    ScriptWork_Charge(Interp_TextCopyUnits(text.size()) +
                      (text.size() < INTERP_TEXT_ALLOC_BYTES ? INTERP_SHORT_STORE_UNITS : 0));
    // Every text a script stores comes through here: string commands, file
    // and database reads, downloads. Refused whole, before anything changes.
    if (text.size() > VAR_STRING_MAX_BYTES) {
        Var_ReportStringTooLong(c);
        return;
    }
    if (In(c, VAR_RETIRED_FIRST, VAR_RETIRED_LAST)) {
        Var_Report(Msg_Translate("格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません"), Var_Location(), "");
        return;
    }
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if (s < 5 || s > 9) {
            Var_Report(Msg_Translate("文字列をコモンセルフの整数域に代入しようとしました"), Var_Location(), Target(c));
            return;
        }
        const size_t old =
            ce < commonSelfStrings.size() && s - 5 < commonSelfStrings[ce].size() ? commonSelfStrings[ce][s - 5].size() : 0;
        // Room is checked before any list grows, so a refused text leaves the store as it was.
        if (!HasRoomForString(c, old, text.size(), variableDb)) return;
        MakeSlots(commonSelfStrings, ce + 1);
        auto& list = commonSelfStrings[ce];
        // s - 4 slots hold index s - 5: slot 7 needs 3 slots and writes index 2.
        MakeSlots(list, s - 4);
        Stored(old, text.size());
        // Refitting does not change the size, so the count updated just before stays right.
        FitBuffer(text);
        list[s - 5] = std::move(text);
        return;
    }
    if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        const size_t i = static_cast<size_t>(c % 1000000);
        const size_t old = i < strings.size() ? strings[i].size() : 0;
        if (!HasRoomForString(c, old, text.size(), variableDb)) return;
        MakeSlots(strings, i + 1);
        Stored(old, text.size());
        FitBuffer(text);
        strings[i] = std::move(text);
        return;
    }
    if (In(c, VAR_SYSTEM_STRING_FIRST, VAR_SYSTEM_STRING_LAST)) {
        SetSystemString(c - VAR_SYSTEM_STRING_FIRST, std::move(text));
        return;
    }
    // A database code that fails to decode skips the character branch, which hangs off this test,
    // and is reported at the end.
    if (c >= VAR_USER_DB_FIRST) {
        const VarDbCell cell = Var_DecodeDbCell(c);
        if (cell.which >= 0) {
            const size_t old = VarDb_TextBytes(cell, variableDb), bytes = text.size();
            if (!HasRoomForString(c, old, bytes, variableDb)) return;
            if (!VarDb_WriteString(cell, variableDb, std::move(text))) ReportDbRefused(cell.which, c, true);
            else Stored(old, VarDb_TextBytes(cell, variableDb));
            return;
        }
    } else if (In(c, VAR_EVENT_INFO_FIRST, VAR_PARTY_INFO_LAST)) {
        CharRef ref;
        const bool found = c <= VAR_EVENT_INFO_LAST ? EventRef(c, ref) : (PartyRef(c, ref) && Exists(ref));
        // Only field 9, the graphic name, takes text. Other character codes, and characters not
        // found, drop the write without a report.
        if (found && c % 10 == 9) SetGraphic(ref, text);
        return;
    }
    Var_Report(Fmt_Format(Msg_Translate("格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"),
                          c, text.c_str()),
               Var_Location(), "");
}

namespace {
// The text grows by `tail` in place; its buffer at least doubles when it
// must move, so the moves come to about one of each byte, but never past
// what a string may hold, so a full string takes no more than its bound.
void GrowInPlace(std::string& text, std::string_view tail) {
    // Reserves max(need, twice the capacity), but no more than max(need, VAR_STRING_MAX_BYTES).
    // Example: a 100-byte buffer holding 90 bytes that takes 20 more gets 200. Near the bound, the
    // doubling stops at the bound.
    const size_t need = text.size() + tail.size();
    if (need > text.capacity()) {
        const size_t doubled = std::min(std::max(need, 2 * text.capacity()), std::max(need, VAR_STRING_MAX_BYTES));
        text.reserve(doubled);
    }
    text.append(tail);
}
}  // namespace

// Appends in place to a common-self text or a plain string; any other code returns false and
// nothing changes. A text that would pass the length bound or the total bound is reported, and the
// call still returns true with the text unchanged.
bool Game_Variables::AppendString(int32_t c, std::string_view tail) {
    size_t ce = 0, slot = 0, old = 0;
    const bool commonSelf = In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST);
    if (commonSelf) {
        ce = static_cast<size_t>((c % 1000000) / 100);
        const size_t s = static_cast<size_t>(c % 100);
        if (s < 5 || s > 9) return false;
        slot = s - 5;
        old = ce < commonSelfStrings.size() && slot < commonSelfStrings[ce].size() ? commonSelfStrings[ce][slot].size() : 0;
    } else if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        slot = static_cast<size_t>(c % 1000000);
        old = slot < strings.size() ? strings[slot].size() : 0;
    } else {
        return false;
    }
    mapIdOverride = -1;
    // The append is charged before the checks, so refused appends are paid for too.
    ScriptWork_Charge(Interp_TextAppendUnits(tail.size()));
    const size_t now = old + tail.size();
    if (now > VAR_STRING_MAX_BYTES) {
        Var_ReportStringTooLong(c);
        return true;
    }
    // The total is checked without a database, so a recount here passes null.
    if (!HasRoomForString(c, old, now, nullptr)) return true;
    std::string* text = nullptr;
    if (commonSelf) {
        MakeSlots(commonSelfStrings, ce + 1);
        auto& list = commonSelfStrings[ce];
        MakeSlots(list, slot + 1);
        text = &list[slot];
    } else {
        MakeSlots(strings, slot + 1);
        text = &strings[slot];
    }
    // A buffer that must move takes a larger one. While the store grows past
    // the most it held and no text has had a buffer that large, it lands in
    // pages taken anew, the text moved into them as well as the bytes added
    // (about one byte moved for each added); otherwise in room the buffers
    // outgrown before gave back, the move paid at a copy's pace by the call.
    const size_t moved = now > text->capacity() ? old : 0;
    const int64_t peak = stringPeak;
    GrowInPlace(*text, tail);
    Stored(old, now);
    // The old bytes are charged as fresh only when the store passed its peak and this buffer is
    // larger than any text has had. largestTextBuffer keeps the largest capacity for that test.
    if (moved > 0 && stringPeak > peak && text->capacity() > largestTextBuffer)
        ScriptWork_Charge(Interp_TextFreshUnits(moved));
    largestTextBuffer = std::max(largestTextBuffer, text->capacity());
    return true;
}

// Cuts a text to its first bytes bytes. It returns false only for codes that are not texts, and
// true when nothing was cut, including an unset or already short text. The cut lowers the count,
// and Stored charges nothing for a shrink.
bool Game_Variables::KeepFront(int32_t c, size_t bytes) {
    std::string* text = nullptr;
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const size_t ce = static_cast<size_t>((c % 1000000) / 100), s = static_cast<size_t>(c % 100);
        if (s < 5 || s > 9) return false;
        if (ce < commonSelfStrings.size() && s - 5 < commonSelfStrings[ce].size()) text = &commonSelfStrings[ce][s - 5];
    } else if (In(c, VAR_STRINGS_FIRST, VAR_STRINGS_LAST)) {
        const size_t i = static_cast<size_t>(c % 1000000);
        if (i < strings.size()) text = &strings[i];
    } else {
        return false;
    }
    mapIdOverride = -1;
    // An unset text is empty: there is nothing to cut.
    if (text == nullptr || bytes >= text->size()) return true;
    const size_t old = text->size();
    text->resize(bytes);
    FitBuffer(*text);
    Stored(old, bytes);
    return true;
}

// The code's own common-self texts (VAR_THIS_COMMON_SELF + 5 to + 9) are tested before the general
// ranges. Character codes up to VAR_THIS_EVENT_INFO + 9999 are numeric except field 9. A code
// matching no range is numeric.
bool Var_IsNumeric(int32_t c) {
    if (In(c, VAR_THIS_COMMON_SELF + 5, VAR_THIS_COMMON_SELF + 9)) return false;
    if (c < VAR_STRINGS_FIRST) return true;
    if (c <= VAR_STRINGS_LAST) return false;
    if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
        const int s = c % 100;
        return s < 5 || s > 9;
    }
    if (In(c, VAR_EVENT_INFO_FIRST, VAR_THIS_EVENT_INFO + 9999)) return c % 10 != 9;
    if (In(c, VAR_SYSTEM_STRING_FIRST, VAR_SYSTEM_STRING_LAST)) return false;
    const VarDbCell cell = Var_DecodeDbCell(c);
    if (cell.which >= 0) return VarDb_IsNumeric(cell);
    return true;
}

// Points into integer storage only for slots that already exist and never grows a list, so an
// unset slot gives null; the pointer lasts until a list is resized. Codes up to 16000000 need a
// common event index, which relative codes from VAR_THIS_COMMON_SELF use as their event. Text
// slots 5 to 9 give null. Larger codes go to the database.
int32_t* Game_Variables::GetIntPointer(int32_t c, int commonEventIndex) {
    if (In(c, VAR_SETS_FIRST, VAR_SETS_LAST)) {
        const size_t k = static_cast<size_t>((c - VAR_SETS_FIRST) / 100000), i = static_cast<size_t>(c % 100000);
        return k < intSets.size() && i < intSets[k].size() ? &intSets[k][i] : nullptr;
    }
    if (c <= 16000000) {
        if (commonEventIndex < 0) return nullptr;
        if (In(c, VAR_THIS_COMMON_SELF + 5, VAR_THIS_COMMON_SELF + 9)) return nullptr;
        size_t ce, s;
        if (In(c, VAR_THIS_COMMON_SELF, VAR_THIS_COMMON_SELF + 99)) {
            ce = static_cast<size_t>(commonEventIndex);
            s = static_cast<size_t>(c - VAR_THIS_COMMON_SELF);
        } else if (In(c, VAR_COMMON_SELF_FIRST, VAR_COMMON_SELF_LAST)) {
            ce = static_cast<size_t>((c % 1000000) / 100);
            s = static_cast<size_t>(c % 100);
            if (s >= 5 && s <= 9) return nullptr;
        } else {
            return nullptr;
        }
        if (ce >= commonSelfInts.size() || s >= commonSelfInts[ce].size()) return nullptr;
        return &commonSelfInts[ce][s];
    }
    const VarDbCell cell = Var_DecodeDbCell(c);
    return cell.which >= 0 ? VarDb_GetIntPointer(cell) : nullptr;
}
