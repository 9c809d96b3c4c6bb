/*
 * Keeps the table from handles to graphs, the byte count held by all pixel stores against the
 * image budget, the file reader used for loading, and helpers that turn a graph or surface into a
 * clipped writable view. Handles are the graph tag ORed with an increasing id and live in one
 * static map. Gfx_FindGraph checks the tag before the lookup. Stores keep g_LiveImageBytes current
 * through Recount, CountAhead and their destructor.
 */
#include "platform/graphics/GraphStore.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/PlatConfig.h"
#include "platform/SafeFile.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"

namespace {

struct GraphTable {
    std::unordered_map<int, Gfx_Graph> graphs;
    int nextId = 1;  // ids are never handed out twice
};

GraphTable& Table() {
    static GraphTable table;
    return table;
}

Gfx_FileReader& Reader() {
    static Gfx_FileReader reader;
    return reader;
}

bool ReadLocalFile(const std::string& path, std::vector<uint8_t>& out) {
    // The file's own folder is the base: a link, FIFO or folder at the name
    // is refused without blocking.
    const size_t slash = path.find_last_of('/');
    // Example: "a/b.png" gives base "a" and name "b.png", "/x.png" gives "/" and "x.png", and
    // "x.png" gives "." and "x.png".
    const std::string base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return SafeFile_Read(base, name, out, GFX_MAX_IMAGE_FILE_BYTES) == SAFE_OK;
}

int64_t g_LiveImageBytes = 0;
int64_t g_ImageBudgetOverride = 0;

}  // namespace

Gfx_Pixels::~Gfx_Pixels() { g_LiveImageBytes -= counted_; }

void Gfx_Pixels::Recount() {
    // Counts the larger of the real bytes and the reserved bytes: CountAhead(100, 50) counts 20000
    // at once, and a later Recount with the 100 x 50 surface adds nothing.
    const int64_t now = std::max(static_cast<int64_t>(surface.pixels.size() * sizeof(uint32_t)), ahead_);
    g_LiveImageBytes += now - counted_;
    counted_ = now;
}

void Gfx_Pixels::CountAhead(int w, int h) {
    // A negative side counts as 0, so nothing is reserved.
    ahead_ = int64_t{w > 0 ? w : 0} * (h > 0 ? h : 0) * static_cast<int64_t>(sizeof(uint32_t));
    Recount();
}

int64_t Gfx_LiveImageBytes() { return g_LiveImageBytes; }

int64_t Gfx_ImageBudget() {
    return g_ImageBudgetOverride > 0 ? g_ImageBudgetOverride : Plat_Config().imageBudgetBytes;
}

void Gfx_SetImageBudget(int64_t bytes) { g_ImageBudgetOverride = bytes > 0 ? bytes : 0; }

int Gfx_AddGraph(Gfx_Graph graph) {
    GraphTable& t = Table();
    // Ids must stay below the tag bit so that the tag stays intact; the first handle is
    // 0x10000001.
    if (t.nextId >= GFX_GRAPH_TAG) return -1;
    int handle = GFX_GRAPH_TAG | t.nextId++;
    t.graphs.emplace(handle, std::move(graph));
    return handle;
}

Gfx_Graph* Gfx_FindGraph(int handle) {
    // A handle of -1 has all tag bits set and fails here.
    if ((handle & GFX_TAG_MASK) != GFX_GRAPH_TAG) return nullptr;
    auto& graphs = Table().graphs;
    auto it = graphs.find(handle);
    return it == graphs.end() ? nullptr : &it->second;
}

bool Gfx_RemoveGraph(int handle) { return Table().graphs.erase(handle) > 0; }

void Gfx_RemoveAllGraphs() { Table().graphs.clear(); }

int Gfx_GraphCount() { return static_cast<int>(Table().graphs.size()); }

void Gfx_SetFileReader(Gfx_FileReader reader) { Reader() = std::move(reader); }

bool Gfx_ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    // An installed reader fully replaces the local file system.
    if (Reader()) return Reader()(path, out);
    return ReadLocalFile(path, out);
}

void Gfx_SetLoadedAlpha(Gfx_Pixels& store, bool fileHasAlpha) {
    bool opaque = fileHasAlpha;
    const Surface& s = store.surface;
    for (int y = 0; y < s.height && opaque; ++y) {
        const uint32_t* row = s.Row(y);
        uint32_t all = 0xFF000000u;
        // The AND keeps only alpha bits, so it ends at 0xFF000000 only if every alpha is 255; the
        // row loop stops at the first row that fails.
        for (int x = 0; x < s.width; ++x) all &= row[x];
        opaque = all == 0xFF000000u;
    }
    // Without a file alpha flag the scan is skipped, and both flags end false.
    store.hasAlpha = fileHasAlpha && !opaque;
    store.opaqueByScan = opaque;
}

void Gfx_PixelsWillChange(Gfx_Pixels& store) {
    // Only a flag cleared by the load scan is restored; other stores keep theirs.
    if (!store.opaqueByScan) return;
    store.hasAlpha = true;
    store.opaqueByScan = false;
}

Gfx_View Gfx_ViewOf(Gfx_Graph& graph) {
    Gfx_View v;
    Surface& s = graph.store->surface;
    // Example: in a 100-wide store, a graph at x = 80 with w = 40 gets v.w = 20; at x = 150 it
    // clamps to 100 and the view is empty.
    int x = std::clamp(graph.x, 0, s.width), y = std::clamp(graph.y, 0, s.height);
    v.w = std::min(graph.x + graph.w, s.width) - x;
    v.h = std::min(graph.y + graph.h, s.height) - y;
    if (v.w <= 0 || v.h <= 0) return Gfx_View{};
    v.stride = s.stride;
    v.pixels = s.Row(y) + x;
    v.hasAlpha = graph.store->hasAlpha;
    return v;
}

Gfx_View Gfx_ViewOfSurface(Surface& surface, bool hasAlpha) {
    Gfx_View v;
    if (surface.Empty()) return v;
    v.pixels = surface.pixels.data();
    v.stride = surface.stride;
    v.w = surface.width;
    v.h = surface.height;
    v.hasAlpha = hasAlpha;
    return v;
}
