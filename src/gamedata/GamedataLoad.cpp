/*
 * Keeps the memory allowance for one data-file load at a time, plus a total per holder of what
 * kept loads built. A Gamedata_BudgetScope sets the allowance to the smaller of the file's own
 * budget and what the held limit leaves after all holders' totals. Readers charge lists, texts and
 * records through Gamedata_TakeList, Gamedata_TakeMemory and Gamedata_ReadText, and each of these
 * fails the reader once the allowance is spent. Keep or KeepBeside records the charged amount for
 * the holder while the scope is open; closing the scope restores the full allowance.
 * Gamedata_OpenBody and Gamedata_VerifyBody wrap the header, descrambling and body check on
 * g_DataReader.
 */
#include "gamedata/GamedataLoad.h"

#include <algorithm>
#include <cstdint>

#include "data/GameFiles.h"
#include "data/ReadBudget.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/DataReader.h"
#include "gamedata/GamedataNotice.h"
#include "platform/Format.h"

namespace {
// One load at a time, on the main thread, like the cursor itself.
int64_t g_BudgetTotal = DATA_BUDGET_MAX_BYTES;
// Both are reset to the maximum between scopes, so a charge made outside a scope draws on the
// whole cap.
int64_t g_BudgetLeft = DATA_BUDGET_MAX_BYTES;
// What the last closed scope charged; Gamedata_MemoryCharged answers it when no open charge
// exists.
int64_t g_LastCharged = 0;
bool g_ScopeOpen = false;
// Set only for a refusal inside a scope with non-negative sizes; cleared when a scope opens or by
// Gamedata_ClearRefusal.
bool g_Refused = false;
// Indexed by GamedataHold; slot 0 stays 0 because Keep and KeepBeside skip GD_HOLD_NONE and the
// setters refuse it.
int64_t g_Held[GD_HOLD_COUNT] = {};
// Whether a refusal was already told for each holder; Gamedata_Release resets it.
bool g_RefusalTold[GD_HOLD_COUNT] = {};
int64_t g_HeldLimit = GAMEDATA_HELD_MAX_BYTES;
}  // namespace

Gamedata_BudgetScope::Gamedata_BudgetScope(size_t fileBytes, GamedataHold hold) : hold_(hold) {
    // File sizes are capped at INT64_MAX before conversion. For example, an own budget of 50 MB
    // with a 1 GiB limit and 1 GiB minus 10 MB held gives 10 MB; holdings over the limit give 0,
    // never a negative allowance.
    const int64_t own = Read_DataFileBudget(static_cast<int64_t>(std::min<size_t>(fileBytes, INT64_MAX)));
    g_BudgetTotal = std::min(own, std::max<int64_t>(0, g_HeldLimit - Gamedata_HeldBytes()));
    g_BudgetLeft = g_BudgetTotal;
    g_ScopeOpen = true;
    g_Refused = false;
}

Gamedata_BudgetScope::~Gamedata_BudgetScope() {
    // What the file built now belongs to the game (Keep); the next load starts afresh.
    g_LastCharged = g_BudgetTotal - g_BudgetLeft;
    g_BudgetTotal = DATA_BUDGET_MAX_BYTES;
    g_BudgetLeft = DATA_BUDGET_MAX_BYTES;
    g_ScopeOpen = false;
}

void Gamedata_BudgetScope::Keep() {
    // Replaces the holder's total, so a reload gives back what the copy it replaces held.
    if (hold_ != GD_HOLD_NONE) g_Held[hold_] = g_BudgetTotal - g_BudgetLeft;
}

void Gamedata_BudgetScope::KeepBeside() {
    // Adds instead, for loads kept beside earlier ones in the same holder.
    if (hold_ != GD_HOLD_NONE) g_Held[hold_] += g_BudgetTotal - g_BudgetLeft;
}

void Gamedata_Release(GamedataHold hold) {
    if (hold <= GD_HOLD_NONE || hold >= GD_HOLD_COUNT) return;
    g_Held[hold] = 0;
    g_RefusalTold[hold] = false;
}

void Gamedata_SetHeld(GamedataHold hold, int64_t bytes) {
    if (hold > GD_HOLD_NONE && hold < GD_HOLD_COUNT) g_Held[hold] = std::max<int64_t>(0, bytes);
}

int64_t Gamedata_HeldBytes() {
    int64_t sum = 0;
    for (int64_t bytes : g_Held) sum += bytes;
    return sum;
}

int64_t Gamedata_HeldBy(GamedataHold hold) {
    return hold > GD_HOLD_NONE && hold < GD_HOLD_COUNT ? g_Held[hold] : 0;
}

void Gamedata_SetHeldLimit(int64_t bytes) { g_HeldLimit = std::max<int64_t>(0, bytes); }

bool Gamedata_BudgetRefused() { return g_Refused; }

void Gamedata_ClearRefusal() { g_Refused = false; }

void Gamedata_ShowTooLarge(const std::string& path) {
    Gamedata_MessageBox(Msg_Translate("読み込みエラー"),
                        Fmt_Format(Msg_Translate("データファイル %s は大きすぎて読み込めません。"
                                                 "\r\n組み立てに要るメモリがプレイヤーの上限を超えます。"),
                                   path.c_str()),
                        GD_BOX_OK);
}

bool Gamedata_FirstRefusalOf(GamedataHold hold) {
    // A holder out of range always counts as first, so its refusals are told every time.
    if (hold <= GD_HOLD_NONE || hold >= GD_HOLD_COUNT) return true;
    const bool first = !g_RefusalTold[hold];
    g_RefusalTold[hold] = true;
    return first;
}

bool Gamedata_TakeMemory(DataReader& in, int64_t count, int64_t bytesEach) {
    // A reader that has already failed is refused without charging, so a failed parse stops adding
    // to the total.
    if (in.Failed()) return false;
    if (!Read_TakeMemory(g_BudgetLeft, count, bytesEach)) {
        // A negative count is damage; one past what is left, a file too large.
        if (count >= 0 && bytesEach >= 0 && g_ScopeOpen) g_Refused = true;
        in.Fail();
        return false;
    }
    return true;
}

bool Gamedata_TakeList(DataReader& in, int64_t count, int64_t elementBytes) {
    // A count whose product with elementBytes would pass half of INT64_MAX counts as damage, not
    // as too large, and leaves the refusal flag clear; with 32-byte elements, any count above
    // INT64_MAX/64 fails.
    if (count < 0 || elementBytes < 0 || (elementBytes > 0 && count > INT64_MAX / 2 / elementBytes)) {
        in.Fail();
        return false;
    }
    // The whole list is charged as one block of the heap size that Read_HeapBytes gives.
    return Gamedata_TakeMemory(in, 1, Read_HeapBytes(count * elementBytes));
}

std::string Gamedata_ReadText(DataReader& in) {
    std::string text = in.ReadString();
    // A text within the empty string's capacity is inline and costs nothing extra; otherwise
    // capacity + 1 bytes are charged, and a refusal returns an empty text with the reader failed.
    if (text.capacity() > std::string().capacity() && !Gamedata_TakeList(in, static_cast<int64_t>(text.capacity()) + 1, 1))
        return {};
    return text;
}

int64_t Gamedata_MemoryCharged() {
    // While a scope has charged something this is the open amount; otherwise it is the last closed
    // scope's total.
    const int64_t open = g_BudgetTotal - g_BudgetLeft;
    return open > 0 ? open : g_LastCharged;
}

bool Gamedata_OpenBody(DataFileKind kind, char kindLetter, const std::string& path,
                       DataFileHeader& header) {
    DataReader& in = g_DataReader;
    // A short header fails the reader so later reads and charges stop too.
    if (!DataFile_ReadHeader(in.Buffer(), kind, kindLetter, &header)) {
        in.Fail();
        return false;
    }
    DataFile_UnscrambleBody(in.MutableBuffer(), header, path);
    in.SetStringsUtf8(header.utf8);
    // Seek's result is the answer, so a body start past the buffer also fails.
    return in.Seek(header.bodyStart);
}

bool Gamedata_VerifyBody(const DataFileHeader& header, const std::string& path) {
    // A file that fails its check is renamed where the read found it (the
    // write folder's copy comes first).
    return DataFile_VerifyBody(g_DataReader.MutableBuffer(), header, g_DataReader.Pos(), GameFiles_FoundPath(path));
}
