/*
 * Builds game-like sample members and packs them into an opened archive for the archive tests.
 * ArchiveTest_SampleMembers makes seeded pseudo-random contents, and ArchiveTest_Open packs a
 * member list with Pack_BuildArchive and opens the resulting image with the options' key string.
 */
#pragma once
#include "data/archive/Archive.h"
#include "data/archive/ArchiveStream.h"
#include "writer/archive/ArchivePacker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Small game-like member sets and helpers shared by the archive tests.
inline std::vector<PackMember> ArchiveTest_SampleMembers(uint32_t seed = 7) {
    std::mt19937 rng(seed);
    auto bytes = [&](size_t n, int alphabet) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(rng() % unsigned(alphabet));
        // Every 61 bytes from offset 40, copies the 16 bytes found 30 earlier, so each member
        // holds repeats. For n = 300 the copies land at 40, 101, 162 and 223.
        for (size_t i = 40; i + 20 < n; i += 61) std::copy_n(v.begin() + long(i - 30), 16, v.begin() + long(i));
        return v;
    };
    std::vector<PackMember> m;
    m.push_back({"BasicData/Game.dat", bytes(300, 40)});
    m.push_back({"BasicData/DataBase.project", bytes(5000, 60)});
    m.push_back({"BasicData/Empty.dat", {}});
    m.push_back({"MapData/Map001.mps", bytes(9000, 8)});
    m.push_back({"MapData/Deep/Deeper/x.txt", bytes(7, 26)});
    m.push_back({"Picture/title.png", bytes(20000, 256)});
    m.push_back({"readme.txt", bytes(40, 26)});
    return m;
}

inline std::unique_ptr<Archive> ArchiveTest_Open(const std::vector<PackMember>& members, const PackOptions& o,
                                                 bool decipherImage = false, std::vector<uint8_t>* imageOut = nullptr) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(Pack_BuildArchive(members, o, image, &error)) << error;
    // The copy must come before the image is moved into OpenImage.
    if (imageOut) *imageOut = image;
    auto a = Archive::OpenImage(std::move(image), o.keyString, decipherImage, &error);
    // EXPECT rather than ASSERT, so a failed open still returns and the caller gets the empty
    // pointer.
    EXPECT_TRUE(a) << error;
    return a;
}
