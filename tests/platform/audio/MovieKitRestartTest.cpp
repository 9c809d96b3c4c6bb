// A kit ended and started again in one process (a headless run after
// another) decodes movies as the first did: ending the kit stops every
// decoder, and starting it lets them work again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/KitSys.h"
#include "platform/PlatTestSupport.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"
#include "writer/SoundWriter.h"

namespace {

constexpr uint32_t kGreen = 0x20C040u;

bool ShowsGreen(int graph) {
    Surface px;
    if (!Gfx_CopyGraphPixels(graph, px) || px.Empty()) return false;
    const uint32_t p = px.Row(px.height / 2)[px.width / 2];
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((kGreen >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

}  // namespace

TEST(KitMovieRestart, AKitStartedAgainDecodesMovies) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    const std::vector<uint8_t> clip = MovieWriter_Theora(64, 48, 10, 10, 1, [](int) { return kGreen; }, {}, {});
    ASSERT_FALSE(clip.empty());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(KitSys_Init(), 0);
        const int g = KitGraph_CreateFromMemory(clip.data(), clip.size());
        ASSERT_NE(g, -1);
        Plat_MovieAdvanceAll();
        Plat_MovieAdvanceAll();
        EXPECT_TRUE(ShowsGreen(g));
        KitHandle_Delete(g);
        KitSys_End();
    }
}
