#pragma once
// Save sections built by hand from their layout tables, field by field: each
// field gets a value of its own, goes into the image when the version holds
// it, and leaves a check of what a reader must make of it (the value, or the
// fresh object's own when the version lacks the field).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/SaveImage.h"

// A field of T by name, for HandSection's calls.
#define HAND_FIELD(member) [](auto& x) -> auto& { return x.member; }

template <class T>
class HandSection {
public:
    HandSection(int version, T& want) : version_(version), want_(want) {}

    SaveBytes image;
    std::vector<std::function<void(T& read, T& fresh)>> checks;

    int Version() const { return version_; }

    // value 0 means "a value of its own".
    template <class F>
    void I32(int from, F field, int32_t value = 0) {
        const int32_t v = value != 0 ? value : 1000 + ++n_;
        field(want_) = v;
        if (version_ >= from) image.I32(v);
        Check(from, field);
    }
    template <class F>
    void I16(int from, F field) {
        const int16_t v = static_cast<int16_t>(300 + ++n_);
        field(want_) = v;
        if (version_ >= from) image.I16(v);
        Check(from, field);
    }
    // value -1 means "a value of its own".
    template <class F>
    void U8(int from, F field, int value = -1) {
        const uint8_t v = static_cast<uint8_t>(value >= 0 ? value : ++n_ % 100 + 1);
        field(want_) = v;
        if (version_ >= from) image.U8(v);
        Check(from, field);
    }
    // A text with an int16 (short) or int32 (long) length counting its zero.
    template <class F>
    void Text(int from, F field, bool longLength, std::string value = {}) {
        const std::string v = value.empty() ? "text" + std::to_string(++n_) : value;
        field(want_) = v;
        if (version_ >= from) PutText(v, longLength);
        Check(from, field);
    }
    // A list of two long texts, read over the entries the object holds.
    template <class F>
    void TextList(int from, F field) {
        const std::string a = "list" + std::to_string(++n_), b = "list" + std::to_string(++n_);
        field(want_) = {a, b};
        if (version_ >= from) {
            image.I32(2);
            PutText(a, true);
            PutText(b, true);
        }
        checks.push_back([this, from, field, a, b](T& read, T& fresh) {
            auto want = field(fresh);
            if (version_ >= from) {
                if (want.size() < 2) want.resize(2);
                want[0] = a;
                want[1] = b;
            }
            EXPECT_EQ(field(read), want) << "text list from " << from;
        });
    }
    // A list of three ints, read over the entries the object holds.
    template <class F>
    void IntList(int from, F field) {
        const int32_t a = 1000 + ++n_, b = 1000 + ++n_, c = 1000 + ++n_;
        field(want_) = {a, b, c};
        if (version_ >= from) {
            image.I32(3);
            image.I32(a);
            image.I32(b);
            image.I32(c);
        }
        checks.push_back([this, from, field, a, b, c](T& read, T& fresh) {
            auto want = field(fresh);
            if (version_ >= from) {
                if (want.size() < 3) want.resize(3);
                want[0] = a;
                want[1] = b;
                want[2] = c;
            }
            EXPECT_EQ(field(read), want) << "int list from " << from;
        });
    }

    void PutText(const std::string& v, bool longLength) {
        if (longLength) image.I32(static_cast<int64_t>(v.size() + 1));
        else image.I16(static_cast<int>(v.size() + 1));
        for (char c : v) image.U8(static_cast<uint8_t>(c));
        image.U8(0);
    }

private:
    template <class F>
    void Check(int from, F field) {
        const int n = n_;
        checks.push_back([this, from, field, n](T& read, T& fresh) {
            EXPECT_EQ(field(read), version_ >= from ? field(want_) : field(fresh)) << "field " << n << " from " << from;
        });
    }

    int version_;
    T& want_;
    int n_ = 0;
};
