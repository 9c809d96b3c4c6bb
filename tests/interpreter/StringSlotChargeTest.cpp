// A string stored past the last slot the store holds lengthens its list of
// strings, which moves into new memory as it doubles: the store draws each
// new slot as twice its bytes (a std::string's) at the fresh rate (3 units
// a byte), so a loop storing into ever new slots pays for them. A store
// into a slot there draws only its text's units.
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
    // the copy and 1 for its byte, 10 for the store's own steps (a text too
    // short for an allocation), and 3 for the byte the store grows by.
    constexpr uint64_t kText = 6 + 1 + 10 + 3;
    // S[1000] into an empty list: 1,001 new slots.
    const uint64_t slotUnits = 2 * sizeof(std::string) * 3;
    EXPECT_EQ(DrawnByStore(1000), kText + 1001 * slotUnits);
    // S[1002]: two more.
    EXPECT_EQ(DrawnByStore(1002), kText + 2 * slotUnits);
    // Below the last slot: the text's units only.
    EXPECT_EQ(DrawnByStore(999), kText);
    EXPECT_EQ(g_Variables.ReadString(3000999), "x");
    g_Variables = Game_Variables(1, sizes);
}

}  // namespace
