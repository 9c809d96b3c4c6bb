#pragma once
// A game at dir/root with its data folder Data/, writing into dir/write; the
// game's folders the process had before are put back after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/GameFiles.h"
#include "data/TempDir.h"
#include "platform/PlatOs.h"

class GameFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {g_BaseDir, g_DataRoot, g_DataDirName};
        g_BaseDir = dir / "root/";
        g_DataDirName = "Data/";
        g_DataRoot = g_BaseDir + g_DataDirName;
        std::filesystem::create_directories(dir / "root");
        std::filesystem::create_directories(dir / "write");
        Plat_SetWriteDir(dir / "write");
    }
    void TearDown() override {
        Plat_SetWriteDir("");
        g_BaseDir = saved_[0];
        g_DataRoot = saved_[1];
        g_DataDirName = saved_[2];
    }

    TempDir dir;

private:
    std::vector<std::string> saved_;
};
