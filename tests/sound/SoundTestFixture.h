#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/audio/KitSound.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "sound/SoundManager.h"
#include "writer/SoundWriter.h"

// A game folder of its own (the working folder during the test, so the error
// log lands there too) with a "Data/" folder, and the three sound lists of the
// system database: each row a file name, volume, pitch and loop start, with the
// last ten rows as scratch rows.
class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorn-sound-XXXXXX";
        root_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ + "/Data");
        g_DataDirName = "Data/";
        g_DataRoot = root_ + "/Data/";
        g_GameData.SetDefaults();
        g_GameData.Value(VAL_DATA_VERSION) = 300;
        g_EnglishUi = 1;
        g_SEandBGM = 3;
        g_FramesPerUpdate = 1;
        g_Screen = Game_Screen();
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        Err_SetEnv(nullptr);
        g_SystemDB.types.resize(4);
        g_SystemDB.tables.resize(4);
        for (int type = 1; type <= 3; ++type) {
            g_SystemDB.tables[type].itemCodes = {2000, 1000, 1001, 1002};
            g_SystemDB.tables[type].rows.clear();
            g_SystemDB.types[type].dataNames.clear();
            SetRows(type, 12);
        }
        KitSound_DeleteAll();
        Sound_ForgetRefusedFiles();
        g_SoundManager = Game_SoundManager();
        g_SoundManager.ResizeTables();
    }

    void TearDown() override {
        g_SoundManager = Game_SoundManager();
        KitSound_DeleteAll();
        g_SystemDB = DataBase();
        g_Screen = Game_Screen();
        g_System = Game_System();
        g_DataRoot.clear();
        g_DataDirName.clear();
        g_EnglishUi = 0;
        g_FramesPerUpdate = 1;
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(root_, ec);
    }

    // The list holds `count` rows, of which the last ten are scratch rows.
    void SetRows(int type, int count) {
        g_SystemDB.DB_EnsureDataCount(type, count);
        g_SystemDB.types[type].dataNames.resize(static_cast<size_t>(count));
        g_System.fixedSoundCount[type - 1] = count - 10;
    }

    static void SetRow(int kind, int entry, const std::string& file, int volume = 0, int pitch = 0, int loop = 0) {
        g_SystemDB.DB_WriteString(kind + 1, entry, 0, file);
        g_SystemDB.DB_WriteInt(kind + 1, entry, 1, volume);
        g_SystemDB.DB_WriteInt(kind + 1, entry, 2, pitch);
        g_SystemDB.DB_WriteInt(kind + 1, entry, 3, loop);
    }

    // A mono 16-bit WAVE tone of `frames` frames at 48 kHz in Data/.
    void WriteTone(const std::string& name, int frames) const {
        std::vector<int16_t> s(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>((i % 100) * 200 - 10000);
        WriteBytes(name, SoundWriter_Wave(s, 1, 48000));
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path p = root_ + "/Data/" + name;
        std::filesystem::create_directories(p.parent_path());
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    // Moves the mixer on by `ms` milliseconds.
    static void Pull(int ms) {
        std::vector<float> out(static_cast<size_t>(48 * ms) * 2);
        Plat_SoundPull(out.data(), 48 * ms);
    }

    std::string root_;
    std::filesystem::path old_;
};
