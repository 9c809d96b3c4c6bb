#include "gamedata/GamedataLoad.h"

#include <algorithm>
#include <cstdint>

#include "data/GameFiles.h"
#include "data/ReadBudget.h"
#include "gamedata/DataReader.h"

namespace {
// One load at a time, on the main thread, like the cursor itself.
int64_t g_BudgetTotal = DATA_BUDGET_MAX_BYTES;
int64_t g_BudgetLeft = DATA_BUDGET_MAX_BYTES;
int64_t g_LastCharged = 0;
}  // namespace

Gamedata_BudgetScope::Gamedata_BudgetScope(size_t fileBytes) {
    g_BudgetTotal = Read_DataFileBudget(static_cast<int64_t>(std::min<size_t>(fileBytes, INT64_MAX)));
    g_BudgetLeft = g_BudgetTotal;
}

Gamedata_BudgetScope::~Gamedata_BudgetScope() {
    // What the file built now belongs to the game; the next load starts afresh.
    g_LastCharged = g_BudgetTotal - g_BudgetLeft;
    g_BudgetTotal = DATA_BUDGET_MAX_BYTES;
    g_BudgetLeft = DATA_BUDGET_MAX_BYTES;
}

bool Gamedata_TakeMemory(DataReader& in, int64_t count, int64_t bytesEach) {
    if (in.Failed() || !Read_TakeMemory(g_BudgetLeft, count, bytesEach)) {
        in.Fail();
        return false;
    }
    return true;
}

bool Gamedata_TakeList(DataReader& in, int64_t count, int64_t elementBytes) {
    if (count < 0 || elementBytes < 0 || (elementBytes > 0 && count > INT64_MAX / 2 / elementBytes)) {
        in.Fail();
        return false;
    }
    return Gamedata_TakeMemory(in, 1, Read_HeapBytes(count * elementBytes));
}

std::string Gamedata_ReadText(DataReader& in) {
    std::string text = in.ReadString();
    if (text.capacity() > std::string().capacity() && !Gamedata_TakeList(in, static_cast<int64_t>(text.capacity()) + 1, 1))
        return {};
    return text;
}

int64_t Gamedata_MemoryCharged() {
    const int64_t open = g_BudgetTotal - g_BudgetLeft;
    return open > 0 ? open : g_LastCharged;
}

bool Gamedata_OpenBody(DataFileKind kind, char kindLetter, const std::string& path,
                       DataFileHeader& header) {
    DataReader& in = g_DataReader;
    if (!DataFile_ReadHeader(in.Buffer(), kind, kindLetter, &header)) {
        in.Fail();
        return false;
    }
    DataFile_UnscrambleBody(in.MutableBuffer(), header, path);
    in.SetStringsUtf8(header.utf8);
    return in.Seek(header.bodyStart);
}

bool Gamedata_VerifyBody(const DataFileHeader& header, const std::string& path) {
    // A file that fails its check is renamed where the read found it (the
    // write folder's copy comes first).
    return DataFile_VerifyBody(g_DataReader.MutableBuffer(), header, g_DataReader.Pos(), GameFiles_FoundPath(path));
}
