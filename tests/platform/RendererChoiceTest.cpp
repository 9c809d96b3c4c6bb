#include "platform/RendererChoice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlatTestSupport.h"

// GL only where it is the GPU's: on X a machine needs both a GPU it may use
// and a server that lets it draw there; the user's choice always holds.
TEST(RendererChoice, GlOnlyWhereTheGpuDrawsAndAsTheUserAsks) {
    using R = PlatRenderer;
    struct Case {
        const char* name;
        R asked;
        bool onX, gpuDevice, directRendering;
        bool software;
    };
    const Case cases[] = {
        {"X, GPU, DRI3: GL", R::Automatic, true, true, true, false},
        {"X, no GPU device (Mesa's software GL)", R::Automatic, true, false, true, true},
        {"X without direct rendering (Xvfb, a remote display)", R::Automatic, true, true, false, true},
        {"X, neither", R::Automatic, true, false, false, true},
        {"not X: SDL's own choice", R::Automatic, false, false, false, false},
        {"software asked, GPU there", R::Software, true, true, true, true},
        {"software asked, not X", R::Software, false, true, true, true},
        {"accelerated asked, no GPU", R::Accelerated, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plat_PresentInSoftware(c.asked, PlatGlFacts{c.onX, c.gpuDevice, c.directRendering}), c.software);
    }
}

// A GPU counts when one of its device nodes opens for reading and writing: a
// render node, a card node, or NVIDIA's own; other entries, a folder in the
// node's place or no folder at all do not.
TEST(RendererChoice, AGpuIsADeviceNodeThatOpens) {
    namespace fs = std::filesystem;
    const fs::path root = PlatTempDir("renderer_choice");
    struct Case {
        const char* name;
        std::vector<const char*> files;    // relative to the device folder
        std::vector<const char*> folders;  // made as folders, not files
        bool gpu;
    };
    const Case cases[] = {
        {"no device folder", {}, {}, false},
        {"empty dri", {}, {"dri"}, false},
        {"render node", {"dri/renderD128"}, {}, true},
        {"card node only", {"dri/card0"}, {}, true},
        {"nvidia", {"nvidia0"}, {}, true},
        {"other entries", {"dri/controlD64", "null", "dri-thing"}, {"dri/by-path"}, false},
        {"a folder where the node would be", {}, {"dri/renderD128"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dev = root / std::to_string(n++);
        fs::create_directories(dev);
        for (const char* f : c.folders) fs::create_directories(dev / f);
        for (const char* f : c.files) {
            fs::create_directories((dev / f).parent_path());
            std::ofstream(dev / f) << "";
        }
        EXPECT_EQ(Plat_GpuDeviceOpens(dev.string()), c.gpu);
    }
    // A node that exists but that this process may not open is no GPU for it.
    // (Root opens anything: the check only means something for other users.)
    if (geteuid() != 0) {
        const fs::path dev = root / "closed";
        fs::create_directories(dev / "dri");
        std::ofstream(dev / "dri/renderD128") << "";
        fs::permissions(dev / "dri/renderD128", fs::perms::owner_read);
        EXPECT_FALSE(Plat_GpuDeviceOpens(dev.string()));
    }
    fs::remove_all(root);
}
