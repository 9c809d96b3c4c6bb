// The picture section of a save charges its count to the memory budget of
// the save being read before the list is sized: a count that fits the bytes
// left but not what the save may still build is refused as damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ReadBudget.h"
#include "picture/GamePicture.h"
#include "save/SaveStream.h"
#include "support/SaveImage.h"

namespace {

std::vector<uint8_t> ThreePictures() {
    Game_PictureList list;
    for (int n = 1; n <= 3; ++n) {
        Game_Picture p;
        p.number = n;
        p.source = "p" + std::to_string(n) + ".png";
        p.filters.clear();
        list.pictures.push_back(p);
    }
    return SaveSection([&] { list.WriteSave(); });
}

TEST(PictureSaveBudget, TheCountIsChargedBeforeTheListIsSized) {
    const std::vector<uint8_t> image = ThreePictures();
    const int64_t record = static_cast<int64_t>(sizeof(Game_Picture));
    const struct {
        const char* what;
        int64_t budgetLeft;
        bool read;
    } cases[] = {
        {"room for the three records", 3 * record + 4096, true},
        {"one byte short of them", 3 * record - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAs(image, SAVE_FORMAT_VERSION);
        // What the sections before this one have built already.
        ASSERT_TRUE(Save_TakeMemory(Read_MemoryBudget(static_cast<int64_t>(image.size())) - c.budgetLeft, 1));
        Game_PictureList read;
        EXPECT_EQ(read.ReadSave(false), c.read);
        EXPECT_EQ(g_SaveOverrun, c.read ? 0 : 1);
        EXPECT_EQ(read.pictures.size(), c.read ? 3u : 0u);
    }
    g_SaveOverrun = 0;
}

}  // namespace
