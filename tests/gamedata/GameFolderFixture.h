#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/Descramble.h"
#include "data/TempDir.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GamedataNotice.h"

// A temporary game folder that the loaders read from, with every message box
// and error report they raise captured instead of shown.
class GameFolderTest : public ::testing::Test {
public:
    struct Box {
        std::string caption;
        std::string text;
        int buttons;
    };
    static inline std::vector<Box> boxes;
    static inline std::vector<std::string> reports;
    static inline int exitCode = -1;

protected:
    void SetUp() override {
        boxes.clear();
        reports.clear();
        exitCode = -1;
        g_GamedataBoxSink = [](const std::string& c, const std::string& t, int b) { boxes.push_back({c, t, b}); };
        g_GamedataReportSink = [](const std::string& a, const std::string& b) { reports.push_back(a + "|" + b); };
        DataFile_SetExitHook([](int code) { exitCode = code; });
        g_DataRoot = dir.Path() + "/";
        g_DataDirName = g_DataRoot;
    }
    void TearDown() override {
        DataFile_SetExitHook(nullptr);
        g_GamedataBoxSink = nullptr;
        g_GamedataReportSink = nullptr;
        g_DataRoot.clear();
        g_DataDirName.clear();
    }

    std::string Put(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        return dir.Write(rel, std::string(bytes.begin(), bytes.end()));
    }

    TempDir dir;
};

// Runs the test body from inside the folder, for loaders that take paths
// relative to the working folder.
class InFolder {
public:
    explicit InFolder(const std::string& path) {
        char buf[4096];
        if (::getcwd(buf, sizeof buf) != nullptr) old_ = buf;
        ok_ = ::chdir(path.c_str()) == 0;
    }
    ~InFolder() {
        if (!old_.empty() && ::chdir(old_.c_str()) != 0) {
        }
    }
    bool Ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};
