#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

// One int a line of a laid-out text (its widths, tops or heights). A long
// text has long runs of lines alike (one width, one height, tops one pitch
// apart), so the lines are kept in blocks of kBlockLines, each a progression
// (a first value and a step) as far as its lines follow one and an int a
// line after: millions of like lines take a few bytes a block and no new
// pages, and no text takes more than a plain list of ints but a block's
// header. Reads and writes of one line cost the same at any length.
class Text_LineList {
public:
    static constexpr size_t kBlockLines = 1024;

    using value_type = int;
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;
        const_iterator() = default;
        const_iterator(const Text_LineList* list, size_t at) : list_(list), at_(at) {}
        int operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const const_iterator& b) const { return at_ == b.at_; }

    private:
        const Text_LineList* list_ = nullptr;
        size_t at_ = 0;
    };
    using iterator = const_iterator;

    Text_LineList() = default;
    Text_LineList(std::initializer_list<int> values);
    Text_LineList(const std::vector<int>& values);

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int operator[](size_t i) const {
        const Block& b = blocks_[i / kBlockLines];
        const size_t j = i % kBlockLines;
        return j < b.prog ? static_cast<int>(b.base + b.step * static_cast<int64_t>(j)) : b.tail[j - b.prog];
    }
    int back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(int value) { Append(value); }
    // count lines first, first + step, first + 2 * step, ...: as many
    // push_backs, but a block's progression that takes them grows at once.
    void AppendRun(int first, int64_t step, size_t count);
    void set(size_t i, int value) {
        Block& b = blocks_[i / kBlockLines];
        const size_t j = i % kBlockLines;
        if (j >= b.prog) {
            b.tail[j - b.prog] = value;
            // The line that broke the progression mended: back into it.
            if (j == b.prog && b.tail.size() == 1 && b.Fits(value)) {
                b.tail.clear();
                b.Extend(value);
            }
        } else if (b.At(j) != value) {
            SetInside(b, j, value);
        }
    }
    // Cut to n lines, or grown to n with lines of value fill.
    void resize(size_t n, int fill = 0) {
        if (n == size_ + 1) Append(fill);
        else if (n != size_) Resize(n, fill);
    }
    void clear() { resize(0); }

    // The largest line, floor when none is larger; and the largest sum of a
    // line of a and the same line of b, over the lines both have. Read a
    // block's progression at its ends, not line by line.
    int Max(int floor) const;
    static int MaxSum(const Text_LineList& a, const Text_LineList& b, int floor);

    std::vector<int> ToVector() const;
    friend bool operator==(const Text_LineList& a, const Text_LineList& b);

private:
    struct Block {
        int base = 0;
        int64_t step = 0;  // an int's difference from the one before may not fit an int
        size_t prog = 0;   // the first prog lines are base + step * j
        std::vector<int> tail;
        bool Fits(int value) const { return prog < 2 || base + step * static_cast<int64_t>(prog) == value; }
        // Adds a line after the progression (the tail must be empty).
        void Extend(int value) {
            if (prog == 0) base = value;
            else if (prog == 1) step = int64_t{value} - base;
            ++prog;
        }
        int At(size_t j) const { return j < prog ? static_cast<int>(base + step * static_cast<int64_t>(j)) : tail[j - prog]; }
    };
    void Append(int value) {
        if (size_ % kBlockLines == 0) blocks_.emplace_back();
        Block& b = blocks_.back();
        if (b.tail.empty() && b.Fits(value)) b.Extend(value);
        else b.tail.push_back(value);
        ++size_;
    }
    void SetInside(Block& b, size_t j, int value);
    void Resize(size_t n, int fill);
    std::vector<Block> blocks_;
    size_t size_ = 0;
};
