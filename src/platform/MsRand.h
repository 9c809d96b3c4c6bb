#pragma once
#include <cstdint>

// The random sequence of the Microsoft C run time's rand()/srand(). Data-file
// descrambling and save headers consume its draws in a fixed order, so the
// exact sequence matters; glibc's rand() gives other numbers.
class MsRand {
public:
    static constexpr int MAX = 0x7FFF;

    explicit MsRand(uint32_t seed = 1) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }

    // Next value in 0..32767.
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

    uint32_t State() const { return state_; }

private:
    uint32_t state_;
};

// The one generator that rand()/srand() stand for in the engine: every user on the
// main thread draws from it in order.
MsRand& Plat_Rand();
