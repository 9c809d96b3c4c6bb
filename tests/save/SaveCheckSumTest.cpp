// The check byte of a scrambled save covers the body up to and including its
// end marker; whatever follows the marker is descrambled but never summed.
#include <gtest/gtest.h>

#include "SaveFixture.h"

namespace {

TEST_F(SaveTest, BytesAfterTheEndMarkerAreNotInTheCheckSum) {
    SaveFileOptions o;
    o.seeds[0] = 17;
    o.seeds[2] = 200;
    o.sections = save_fakes::SectionBytes(11, g_Variables);
    o.variableDB = &g_VariableDB;
    // 100 x 0x5A = 9000, 40 modulo 256: summed with the body, the check byte
    // the writer stored for the body alone would no longer match.
    o.afterEnd.assign(100, 0x5A);
    PutFile(SlotPath(2), Writer_BuildSave(o));
    EXPECT_TRUE(g_SaveManager.LoadSlot(2, false, false, SAVE_DEFAULT_PREFIX));
    EXPECT_EQ(g_SaveManager.snapshots[SlotPath(2)].map.mapId, 11);
    EXPECT_TRUE(Exists(SlotPath(2)));
    EXPECT_FALSE(Exists(SlotPath(2) + ".broken"));
    EXPECT_TRUE(reports.empty());
}

}  // namespace
