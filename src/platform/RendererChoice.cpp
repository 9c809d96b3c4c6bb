#include "platform/RendererChoice.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// A device node that this process may use, not only one that exists (a
// render node is often open to a group the user is not in).
bool OpensReadWrite(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether some entry of `folder` whose name starts with `prefix` opens for
// reading and writing.
bool SomeNodeOpens(const std::string& folder, const char* prefix) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) != 0) continue;
        found = OpensReadWrite(folder + "/" + entry->d_name);
        if (found) break;
    }
    closedir(dir);
    return found;
}

}  // namespace

bool Plat_PresentInSoftware(PlatRenderer asked, const PlatGlFacts& facts) {
    switch (asked) {
        case PlatRenderer::Software: return true;
        case PlatRenderer::Accelerated: return false;
        case PlatRenderer::Automatic: break;
    }
    if (!facts.onX) return false;
    return !(facts.gpuDevice && facts.directRendering);
}

bool Plat_GpuDeviceOpens(const std::string& devFolder) {
    // Render nodes first: a card node is the display's own, asked only
    // where the driver has no render node. NVIDIA's own driver may make no
    // DRI node at all.
    return SomeNodeOpens(devFolder + "/dri", "renderD") || SomeNodeOpens(devFolder + "/dri", "card") ||
           SomeNodeOpens(devFolder, "nvidia");
}

bool Plat_XOffersDirectRendering(void* display) {
    if (!display) return false;
    // libX11 is looked up at run time, as SDL loads it.
    static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!x11) return false;
    using QueryExtensionFn = int (*)(void*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtensionFn>(dlsym(x11, "XQueryExtension"));
    if (!query) return false;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query(display, extension, &opcode, &event, &error)) return true;
    }
    return false;
}
