#pragma once
// Field movers for the picture and screen save sections. Each section walks
// its fields once in a template with one of these: the writer stores every
// field, the reader takes a field only from files whose version holds it
// ("since") and stops at the first field that would run past the image, so
// the two can never drift apart in order or width.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "save/SaveStream.h"

namespace save_fields {

// A double member held as a whole number in the file: truncated toward zero,
// and held to the int32 range so that no value the game holds makes the cast
// undefined.
inline int32_t TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The largest text an int16 length holds.
inline constexpr size_t kShortTextMax = 32766;

// What the reader charges for an entry of each list in memory; the writer
// counts the same for every count it writes (save/SaveStream.h).
inline constexpr int64_t kTextEntryMemBytes = static_cast<int64_t>(sizeof(std::string));
inline constexpr int64_t kIntEntryMemBytes = 4;
inline constexpr int64_t kListEntryMemBytes = static_cast<int64_t>(sizeof(std::vector<int32_t>));

class Writer {
public:
    static constexpr bool kReading = false;
    bool ok = true;
    // Texts that were too long for their length and were shortened.
    int textsCut = 0;

    bool Has(int) const { return true; }
    void Byte(uint8_t& v, int = 0) { Save_WriteByte(v); }
    void Short(int16_t& v, int = 0) { Save_WriteShort(v); }
    void Int(int32_t& v, int = 0) { Save_WriteInt(v); }
    void Whole(double& v, int = 0) { Save_WriteInt(TruncateToInt(v)); }
    void Float(float& v, int = 0) {
        int32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Save_WriteInt(bits);
    }
    void Text(const std::string& v, int width, int = 0) {
        if (width == 2 && v.size() > kShortTextMax) ++textsCut;
        Save_WriteText(v, width);
    }
    void TextList(std::vector<std::string>& v, int = 0) {
        Save_WriteInt(static_cast<int32_t>(v.size()));
        Save_CountWritten(static_cast<int64_t>(v.size()), kTextEntryMemBytes);
        for (std::string& s : v) Save_WriteText(s, 4);
    }
    void IntList(std::vector<int32_t>& v, int = 0) {
        Save_WriteInt(static_cast<int32_t>(v.size()));
        Save_CountWritten(static_cast<int64_t>(v.size()), kIntEntryMemBytes);
        for (int32_t x : v) Save_WriteInt(x);
    }
    // A count the reader checks against the bytes left (each entry needs at
    // least minEntryBytes).
    void Count(int32_t& n, int /*minEntryBytes*/, int = 0, int64_t memEntryBytes = kListEntryMemBytes) {
        Save_WriteInt(n);
        Save_CountWritten(n, memEntryBytes);
    }
};

class Reader {
public:
    static constexpr bool kReading = true;
    bool ok = true;

    bool Has(int since) const { return ok && g_SaveVersion >= since; }
    void Byte(uint8_t& v, int since = 0) { Take(v, since, Save_ReadByte); }
    void Short(int16_t& v, int since = 0) { Take(v, since, Save_ReadShort); }
    void Int(int32_t& v, int since = 0) { Take(v, since, Save_ReadInt); }
    void Whole(double& v, int since = 0) {
        int32_t x = 0;
        Take(x, since, Save_ReadInt);
        if (ok && Has(since)) v = x;
    }
    void Float(float& v, int since = 0) {
        int32_t bits = 0;
        const bool was = ok && Has(since);
        Take(bits, since, Save_ReadInt);
        if (was && ok) std::memcpy(&v, &bits, sizeof v);
    }
    void Text(std::string& v, int width, int since = 0) {
        if (!Has(since)) return;
        const int before = Begin();
        std::string s = Save_ReadText(width);
        if (End(before)) v = std::move(s);
    }
    // A list is lengthened to the stored count when shorter; entries past the
    // count keep their values.
    void TextList(std::vector<std::string>& v, int since = 0) {
        int32_t n = 0;
        if (!ListCount(n, 4, since, kTextEntryMemBytes)) return;
        if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n && ok; ++i) Text(v[static_cast<size_t>(i)], 4, since);
    }
    void IntList(std::vector<int32_t>& v, int since = 0) {
        int32_t n = 0;
        if (!ListCount(n, 4, since, kIntEntryMemBytes)) return;
        if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n), 0);
        for (int32_t i = 0; i < n && ok; ++i) Int(v[static_cast<size_t>(i)], since);
    }
    // memEntryBytes: what one entry takes in memory once read (a list by default).
    void Count(int32_t& n, int minEntryBytes, int since = 0, int64_t memEntryBytes = kListEntryMemBytes) {
        int32_t got = 0;
        if (ListCount(got, minEntryBytes, since, memEntryBytes)) n = got;
    }
    // Marks the section damaged (a value no writer produces).
    void Fail() {
        ok = false;
        g_SaveOverrun = 1;
    }

private:
    // The overrun flag may already be set by an earlier section; each field
    // is judged on its own read.
    static int Begin() {
        const int before = g_SaveOverrun;
        g_SaveOverrun = 0;
        return before;
    }
    bool End(int before) {
        if (g_SaveOverrun) {
            ok = false;
            return false;
        }
        g_SaveOverrun = before;
        return true;
    }
    template <class T, class R>
    void Take(T& v, int since, R read) {
        if (!Has(since)) return;
        const int before = Begin();
        const T x = static_cast<T>(read());
        if (End(before)) v = x;
    }
    // A count that is negative, larger than the bytes left could hold, or
    // past what the save may build in memory, is damage: refused before
    // anything is sized by it.
    bool ListCount(int32_t& n, int minEntryBytes, int since, int64_t memEntryBytes) {
        if (!Has(since)) return false;
        int32_t got = 0;
        Take(got, since, Save_ReadInt);
        if (!ok) return false;
        if (got < 0 || int64_t{got} * minEntryBytes > Save_BytesLeft()) {
            Fail();
            return false;
        }
        if (!Save_TakeMemory(got, memEntryBytes)) {
            Fail();
            return false;
        }
        n = got;
        return true;
    }
};

}  // namespace save_fields
