#include "platform/MsRand.h"

// Created on first call with seed 1, and shared by every caller.
MsRand& Plat_Rand() {
    static MsRand rng;
    return rng;
}
