/*
 * Stores a list of ints in blocks of kBlockLines lines. Each block holds a progression of prog
 * lines followed by a tail of lines kept one by one. Resize, AppendRun and SetInside keep lines
 * inside the progression wherever they follow it, and move them into the tail where they do not.
 * Max and MaxSum use the fact that a progression's largest value sits at one of its ends.
 */
#include "text/LineList.h"

#include <algorithm>

Text_LineList::Text_LineList(std::initializer_list<int> values) {
    for (const int v : values) Append(v);
}

Text_LineList::Text_LineList(const std::vector<int>& values) {
    for (const int v : values) Append(v);
}

// A line of the progression other than a last line unbroken changed.
void Text_LineList::SetInside(Block& b, size_t j, int value) {
    // Only the progression's last line, with no tail after it, can leave the progression without
    // copying the other lines.
    if (j + 1 == b.prog && b.tail.empty()) {
        // The block's last line (the line a walk is on).
        --b.prog;
        if (b.Fits(value)) b.Extend(value);
        else b.tail.push_back(value);
        return;
    }
    // The lines from it on kept one by one.
    std::vector<int> tail;
    tail.reserve(b.prog - j + b.tail.size());
    for (size_t k = j; k < b.prog; ++k) tail.push_back(b.At(k));
    tail.insert(tail.end(), b.tail.begin(), b.tail.end());
    tail[0] = value;
    b.tail = std::move(tail);
    b.prog = j;
}

void Text_LineList::Resize(size_t n, int fill) {
    if (n <= size_) {
        // Keeps ceil(n / kBlockLines) blocks. Only a last block that is not full needs trimming.
        blocks_.resize((n + kBlockLines - 1) / kBlockLines);
        size_ = n;
        if (n % kBlockLines != 0) {
            Block& b = blocks_.back();
            const size_t count = n % kBlockLines;
            if (count <= b.prog) {
                b.prog = count;
                b.tail.clear();
            } else {
                b.tail.resize(count - b.prog);
            }
        }
        return;
    }
    while (size_ < n) {
        if (size_ % kBlockLines == 0) blocks_.emplace_back();
        Block& b = blocks_.back();
        const size_t room = kBlockLines - size_ % kBlockLines;
        const size_t k = std::min(room, n - size_);
        // An empty block, or a progression of one value or of step 0 equal to fill, just grows, k
        // lines at once.
        if (b.tail.empty() && (b.prog == 0 || (b.base == fill && (b.prog == 1 || b.step == 0)))) {
            // Lines all of fill: the progression of step 0 grows.
            if (b.prog <= 1) b.step = 0;
            b.base = fill;
            b.prog += k;
            size_ += k;
        } else if (b.tail.empty()) {
            // Append adds one line; the loop then goes on with whatever layout Append left.
            Append(fill);
        } else {
            b.tail.insert(b.tail.end(), k, fill);
            size_ += k;
        }
    }
}

void Text_LineList::AppendRun(int first, int64_t step, size_t count) {
    // value is 64-bit so that step times k does not overflow int before Fits checks it.
    int64_t value = first;
    while (count > 0) {
        if (size_ % kBlockLines != 0) {
            Block& b = blocks_.back();
            if (b.tail.empty() && b.prog >= 2 && b.step == step && b.Fits(static_cast<int>(value))) {
                // Every line left in the block follows its progression.
                const size_t k = std::min(count, kBlockLines - size_ % kBlockLines);
                b.prog += k;
                size_ += k;
                count -= k;
                value += step * static_cast<int64_t>(k);
                continue;
            }
        }
        // Lines go in one at a time until the block's progression has at least two lines with this
        // step.
        Append(static_cast<int>(value));
        value += step;
        --count;
    }
}

int Text_LineList::Max(int floor) const {
    int best = floor;
    for (const Block& b : blocks_) {
        // A progression changes linearly, so its maximum is its first or its last line. floor is
        // returned for an empty list.
        if (b.prog > 0) best = std::max({best, b.At(0), b.At(b.prog - 1)});
        for (const int v : b.tail) best = std::max(best, v);
    }
    return best;
}

int Text_LineList::MaxSum(const Text_LineList& a, const Text_LineList& b, int floor) {
    int best = floor;
    const size_t lines = std::min(a.size_, b.size_);
    // Both lists split at the same multiples of kBlockLines, so line start sits in the same block
    // index in each.
    for (size_t start = 0; start < lines; start += kBlockLines) {
        const Block& x = a.blocks_[start / kBlockLines];
        const Block& y = b.blocks_[start / kBlockLines];
        const size_t count = std::min(kBlockLines, lines - start);
        // Where both follow their progressions the sum follows one: its
        // largest is at one end.
        const size_t both = std::min({x.prog, y.prog, count});
        if (both > 0) best = std::max({best, x.At(0) + y.At(0), x.At(both - 1) + y.At(both - 1)});
        for (size_t j = both; j < count; ++j) best = std::max(best, x.At(j) + y.At(j));
    }
    return best;
}

std::vector<int> Text_LineList::ToVector() const { return std::vector<int>(begin(), end()); }

// Lines are compared by value, so two lists with the same lines but different block layouts are
// equal.
bool operator==(const Text_LineList& a, const Text_LineList& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
