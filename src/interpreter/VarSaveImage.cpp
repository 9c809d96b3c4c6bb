#include "interpreter/VarSaveImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "data/ReadBudget.h"
#include "data/TextEncoding.h"
#include "interpreter/VarServices.h"

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 24));
}

int32_t CountOf(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    // Texts past 2 GB cannot be counted in the field; they are cut there.
    const size_t n = std::min<size_t>(text.size(), INT32_MAX - 1);
    PutI32(out, static_cast<int32_t>(n + 1));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
}

// The slot lists of map events and common events carry a one-byte count.
size_t ByteCount(size_t n) { return std::min<size_t>(n, 255); }

// What the reader charges to its budget for each record it makes; the writer
// adds up the same (Vars_ImageCharge), so that no save is written that the
// reader would refuse.
constexpr size_t kMapMemBytes = sizeof(std::vector<std::vector<int32_t>>);
constexpr size_t kEventMemBytes = sizeof(std::vector<int32_t>);
constexpr size_t kTextMemBytes = sizeof(std::string);

// A bounds-checked cursor over the image. A read that would end past the image
// marks an overrun and fails; a count that the bytes left cannot hold is an
// overrun too, found before anything is allocated for it.
struct ImageCursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool overrun = false;
    // The overrun was the memory budget's, not the bytes'.
    bool overBudget = false;
    // What the records read may take in memory (a slot list costs far more
    // than its count byte in the image).
    int64_t memLeft = Read_MemoryBudget(static_cast<int64_t>(size));

    size_t Left() const { return size - pos; }
    bool Need(size_t n) {
        if (Left() < n) {
            overrun = true;
            return false;
        }
        return true;
    }
    bool U8(uint8_t& v) {
        if (!Need(1)) return false;
        v = data[pos++];
        return true;
    }
    bool I16(int16_t& v) {
        if (!Need(2)) return false;
        v = static_cast<int16_t>(static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8)));
        pos += 2;
        return true;
    }
    bool I32(int32_t& v) {
        if (!Need(4)) return false;
        const uint32_t u = static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
                           (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
        v = static_cast<int32_t>(u);
        pos += 4;
        return true;
    }
    // count records of memBytes each must fit in the memory budget.
    bool Mem(int64_t count, size_t memBytes) {
        if (!Read_TakeMemory(memLeft, count, static_cast<int64_t>(memBytes))) {
            overrun = true;
            overBudget = count >= 0;
            return false;
        }
        return true;
    }
    // count items of at least itemBytes each must fit in what is left.
    bool Fits(int64_t count, size_t itemBytes) {
        if (count < 0) return false;
        if (static_cast<uint64_t>(count) * itemBytes > Left()) {
            overrun = true;
            return false;
        }
        return true;
    }
};

bool ReadText(ImageCursor& c, const VarImageReadOptions& opt, std::string& out) {
    int32_t length = 0;
    if (opt.saveVersion >= VAR_SAVE_LONG_TEXT_VERSION) {
        if (!c.I32(length)) return false;
    } else {
        int16_t shortLength = 0;
        if (!c.I16(shortLength)) return false;
        length = shortLength;
    }
    if (length < 0) return false;
    if (!c.Need(static_cast<size_t>(length))) return false;
    const char* bytes = reinterpret_cast<const char*>(c.data + c.pos);
    const size_t n = strnlen(bytes, static_cast<size_t>(length));
    c.pos += static_cast<size_t>(length);
    std::string_view raw(bytes, n);
    out = opt.stringsUtf8 ? std::string(raw)
                          : Text_CodePageToUtf8Escaped(raw, opt.locale ? opt.locale : Text_DataLocale());
    if (opt.saveVersion < VAR_SAVE_CURRENT_CODES_VERSION && g_VarServices.upgradeLegacyCodes)
        out = g_VarServices.upgradeLegacyCodes(out);
    return true;
}

bool ReadInts(ImageCursor& c, std::vector<int32_t>& list, size_t n) {
    if (!c.Fits(static_cast<int64_t>(n), 4)) return false;
    list.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (!c.I32(list[i])) return false;
    return true;
}

bool ReadBody(Game_Variables& v, ImageCursor& c, const VarImageReadOptions& opt, int32_t& randomState) {
    if (!c.I32(randomState)) return false;

    int32_t mapCount = 0;
    if (!c.I32(mapCount) || !c.Fits(mapCount, 4) || !c.Mem(mapCount, kMapMemBytes)) return false;
    v.mapSelf.assign(static_cast<size_t>(mapCount), {});
    for (auto& events : v.mapSelf) {
        int32_t eventCount = 0;
        if (!c.I32(eventCount) || !c.Fits(eventCount, 1) || !c.Mem(eventCount, kEventMemBytes)) return false;
        events.assign(static_cast<size_t>(eventCount), {});
        for (auto& slots : events) {
            uint8_t n = 0;
            if (!c.U8(n) || !ReadInts(c, slots, n)) return false;
        }
    }

    // The store always keeps its ten sets: sets the image lacks are empty, sets
    // past the tenth are read and dropped. A set the present game data makes
    // longer keeps its length, zero past the saved entries.
    int32_t setCount = 0;
    if (!c.I32(setCount) || setCount < 0 || setCount > VAR_SAVE_MAX_SETS || !c.Fits(setCount, 4)) return false;
    std::vector<std::vector<int32_t>> sets(VAR_SET_COUNT);
    for (int32_t k = 0; k < setCount; ++k) {
        int32_t n = 0;
        if (!c.I32(n) || !c.Fits(n, 4)) return false;
        std::vector<int32_t> saved;
        if (!ReadInts(c, saved, static_cast<size_t>(n))) return false;
        if (k >= VAR_SET_COUNT) continue;
        std::vector<int32_t>& set = sets[k];
        const size_t present = static_cast<size_t>(k) < v.intSets.size() ? v.intSets[k].size() : 0;
        set.assign(std::max(present, saved.size()), 0);
        std::copy(saved.begin(), saved.end(), set.begin());
    }
    v.intSets = std::move(sets);

    int32_t stringCount = 0;
    const size_t minTextBytes = opt.saveVersion >= VAR_SAVE_LONG_TEXT_VERSION ? 4 : 2;
    if (!c.I32(stringCount) || !c.Fits(stringCount, minTextBytes) || !c.Mem(stringCount, kTextMemBytes))
        return false;
    if (v.strings.size() < static_cast<size_t>(stringCount)) v.strings.resize(static_cast<size_t>(stringCount));
    for (size_t i = 0; i < v.strings.size(); ++i) {
        if (i < static_cast<size_t>(stringCount)) {
            if (!ReadText(c, opt, v.strings[i])) return false;
        } else {
            v.strings[i].clear();
        }
    }

    const size_t loaded = v.commonSelfInts.size();
    int32_t listCount = 0;
    if (!c.I32(listCount) || listCount < 0 || listCount > VAR_SAVE_MAX_COMMON_LISTS || !c.Fits(listCount, 1))
        return false;
    v.commonSelfInts.resize(std::max(loaded, static_cast<size_t>(listCount)));
    for (size_t i = static_cast<size_t>(listCount); i < v.commonSelfInts.size(); ++i)
        v.commonSelfInts[i].resize(VAR_COMMON_SELF_INTS, 0);
    for (int32_t i = 0; i < listCount; ++i) {
        uint8_t n = 0;
        if (!c.U8(n) || !ReadInts(c, v.commonSelfInts[i], n)) return false;
    }

    int32_t textListCount = 0;
    if (!c.I32(textListCount) || textListCount < 0 || textListCount > VAR_SAVE_MAX_COMMON_LISTS ||
        !c.Fits(textListCount, 1))
        return false;
    v.commonSelfStrings.resize(std::max(loaded, static_cast<size_t>(textListCount)));
    for (size_t i = static_cast<size_t>(textListCount); i < v.commonSelfStrings.size(); ++i)
        v.commonSelfStrings[i].resize(VAR_COMMON_SELF_STRINGS);
    for (int32_t i = 0; i < textListCount; ++i) {
        uint8_t n = 0;
        if (!c.U8(n) || !c.Fits(n, minTextBytes) || !c.Mem(n, kTextMemBytes)) return false;
        std::vector<std::string>& list = v.commonSelfStrings[i];
        list.assign(n, std::string());
        for (std::string& text : list)
            if (!ReadText(c, opt, text)) return false;
    }
    return true;
}

}  // namespace

void Vars_WriteImage(const Game_Variables& v, int32_t randomState, std::vector<uint8_t>& out) {
    PutI32(out, randomState);
    PutI32(out, CountOf(v.mapSelf.size()));
    for (const auto& events : v.mapSelf) {
        PutI32(out, CountOf(events.size()));
        for (const auto& slots : events) {
            const size_t n = ByteCount(slots.size());
            out.push_back(static_cast<uint8_t>(n));
            for (size_t i = 0; i < n; ++i) PutI32(out, slots[i]);
        }
    }
    PutI32(out, CountOf(v.intSets.size()));
    for (const auto& set : v.intSets) {
        PutI32(out, CountOf(set.size()));
        for (int32_t x : set) PutI32(out, x);
    }
    PutI32(out, CountOf(v.strings.size()));
    for (const std::string& s : v.strings) PutText(out, s);
    // Every list, those of events ".common" files placed past index 9,999
    // too: such an event reaches its own through the running event's codes.
    // The store holds no more than the common-event list may (the reader's
    // bound), and a store past it is refused by its charge before a save
    // is written.
    PutI32(out, CountOf(v.commonSelfInts.size()));
    for (const auto& list : v.commonSelfInts) {
        const size_t n = ByteCount(list.size());
        out.push_back(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) PutI32(out, list[i]);
    }
    PutI32(out, CountOf(v.commonSelfStrings.size()));
    for (const auto& list : v.commonSelfStrings) {
        const size_t n = ByteCount(list.size());
        out.push_back(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) PutText(out, list[i]);
    }
}

int64_t Vars_ImageCharge(const Game_Variables& v) {
    // More lists than the reader takes: a save no load would read.
    if (v.commonSelfInts.size() > static_cast<size_t>(VAR_SAVE_MAX_COMMON_LISTS) ||
        v.commonSelfStrings.size() > static_cast<size_t>(VAR_SAVE_MAX_COMMON_LISTS))
        return INT64_MAX;
    // Counted as the writer announces them (an int32 count or a byte count).
    const auto charge = [](size_t count, size_t bytes) {
        return static_cast<int64_t>(std::min<size_t>(count, INT32_MAX)) * static_cast<int64_t>(bytes);
    };
    int64_t total = charge(v.mapSelf.size(), kMapMemBytes);
    for (const auto& events : v.mapSelf) total += charge(events.size(), kEventMemBytes);
    total += charge(v.strings.size(), kTextMemBytes);
    for (const auto& list : v.commonSelfStrings) total += charge(ByteCount(list.size()), kTextMemBytes);
    return total;
}

bool Vars_ReadImage(Game_Variables& store, const uint8_t* data, size_t size, size_t pos,
                    const VarImageReadOptions& options, VarImageReadResult* result) {
    VarImageReadResult local;
    VarImageReadResult& r = result ? *result : local;
    r = VarImageReadResult();
    if (pos > size) {
        r.overrun = true;
        return false;
    }
    ImageCursor cursor{data, size, pos};
    Game_Variables work = store;
    int32_t randomState = 0;
    const bool ok = ReadBody(work, cursor, options, randomState);
    r.overrun = cursor.overrun;
    r.overBudget = cursor.overBudget;
    if (!ok) return false;
    store = std::move(work);
    store.stringBytes = -1;  // counted again at the next write
    r.randomState = randomState;
    r.end = cursor.pos;
    return true;
}
