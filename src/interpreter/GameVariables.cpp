/*
 * Holds the one global store of game values and sizes it from the loaded game data. Reset empties
 * every container, then gives each common event 100 self ints and 5 self strings, and gives each
 * of the ten integer sets its size. CountStringBytes adds up the bytes of the string variables,
 * the common-event self strings, the text cells of three databases and the picture texts.
 */
#include "interpreter/GameVariables.h"

#include <algorithm>

#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "interpreter/VarServices.h"
#include "picture/GameScreen.h"

// Built empty: the loaded game data is not there yet when the program starts,
// and title processing replaces the store with one sized from it.
Game_Variables g_Variables(0, std::array<int, VAR_SET_COUNT>{});

std::array<int, VAR_SET_COUNT> Var_SetSizesFromSystemDb() {
    std::array<int, VAR_SET_COUNT> sizes{};
    if (g_SystemDB.types.size() <= 15) return sizes;
    // Set i takes the record count of type 14 + i, so set 9 is sized from type 23; a negative
    // count gives an empty set.
    for (int i = 0; i < VAR_SET_COUNT; ++i) sizes[i] = std::max(0, g_SystemDB.DB_GetDataCount(14 + i));
    return sizes;
}

Game_Variables::Game_Variables() : screen(&g_Screen) { Reset(); }

Game_Variables::Game_Variables(int commonEventCount, const std::array<int, VAR_SET_COUNT>& setSizes)
    : screen(&g_Screen) {
    Reset(commonEventCount, setSizes);
}

void Game_Variables::Reset() {
    // The sizes are read at the moment of the call, so a reset after new data is loaded follows
    // that data.
    Reset(static_cast<int>(g_CommonEvents.size()), Var_SetSizesFromSystemDb());
}

void Game_Variables::Reset(int commonEventCount, const std::array<int, VAR_SET_COUNT>& setSizes) {
    mapIdOverride = -1;
    stringBytes = -1;
    stringPeak = 0;
    largestTextBuffer = 0;
    mapSelf.clear();
    intSets.clear();
    strings.clear();
    commonSelfInts.clear();
    commonSelfStrings.clear();
    // A negative count is taken as zero, which leaves no common-event self lists.
    const size_t ceCount = static_cast<size_t>(std::max(0, commonEventCount));
    commonSelfInts.assign(ceCount, std::vector<int32_t>(VAR_COMMON_SELF_INTS, 0));
    commonSelfStrings.assign(ceCount, std::vector<std::string>(VAR_COMMON_SELF_STRINGS));
    intSets.resize(VAR_SET_COUNT);
    for (int i = 0; i < VAR_SET_COUNT; ++i) intSets[i].assign(static_cast<size_t>(std::max(0, setSizes[i])), 0);
}

// This compares addresses, not contents: a copy of g_Variables with equal values is still not
// live.
bool Game_Variables::IsLive() const { return this == &g_Variables; }

namespace {

int64_t TextCellBytes(const DataBase& db) {
    int64_t n = 0;
    for (const DBTable& table : db.tables)
        for (const DBRecord& row : table.rows)
            for (const std::string& text : row.strings) n += static_cast<int64_t>(text.size());
    return n;
}

}  // namespace

int64_t Game_Variables::CountStringBytes(DataBase* variableDb) const {
    int64_t n = 0;
    for (const std::string& text : strings) n += static_cast<int64_t>(text.size());
    for (const auto& list : commonSelfStrings)
        for (const std::string& text : list) n += static_cast<int64_t>(text.size());
    // A null variableDb counts g_VariableDB in its place, the same fallback the coded-number calls
    // use.
    return n + TextCellBytes(g_UserDB) + TextCellBytes(g_SystemDB) +
           TextCellBytes(variableDb ? *variableDb : g_VariableDB) + Var_PictureTextBytes();
}
