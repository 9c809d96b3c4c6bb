// A string stored past the last slot the store holds lengthens its list of
// strings: a list that moves lands in new memory, and the store draws its
// slots' bytes at the fresh rate (4 units a byte), so a loop storing into
// ever new slots pays for them. A store into a slot there draws only its
// text's units.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "interpreter/GameVariables.h"
#include "platform/ScriptWork.h"

namespace {

uint64_t DrawnByStore(int32_t slot) {
    g_CommandWorkThisFrame = 0;
    {
        ScriptWorkScope command;
        g_Variables.WriteString(3000000 + slot, nullptr, "x");
    }
    const uint64_t drawn = static_cast<uint64_t>(g_CommandWorkThisFrame);
    g_CommandWorkThisFrame = 0;
    return drawn;
}

TEST(StringSlotCharge, AStorePastTheLastSlotDrawsTheListsNewMemory) {
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(1, sizes);
    // A one-byte text stored where the texts kept grow by a byte: 6 for
    // the copy and 1 for its byte, and 4 for the byte the store grows by.
    constexpr uint64_t kText = 6 + 1 + 4;
    // S[1000] past the last slot: the list's new memory holds at least its
    // 1,001 slots and, grown by doubling, at most twice them.
    const uint64_t slotBytes = sizeof(std::string);
    const uint64_t past = DrawnByStore(1000);
    EXPECT_GE(past, kText + 1001 * slotBytes * 4);
    EXPECT_LE(past, kText + 2 * 1001 * slotBytes * 4);
    // Below the last slot: the text's units only.
    EXPECT_EQ(DrawnByStore(999), kText);
    EXPECT_EQ(g_Variables.ReadString(3000999), "x");
    g_Variables = Game_Variables(1, sizes);
}

}  // namespace
