#include "sound/GameSoundFont.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/midi/KitMidi.h"

namespace {

std::vector<std::string> Paths(const std::vector<Midi_GameSoundFont>& fonts) {
    std::vector<std::string> out;
    for (const Midi_GameSoundFont& f : fonts) out.push_back(f.path);
    return out;
}

// The data folder's SoundFonts come before the root's, each place's by name,
// any letter case of the ending; links, FIFOs, folders and other files are
// passed over, and a data folder that is a link is not looked into.
TEST(GameSoundFont, TheDataFolderThenTheRootEachByName) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(dir.Path() + "/elsewhere");
    for (const std::string& name : {data + "b.SF3", data + "a.sf2", data + "notes.txt", root + "Root.sf2",
                                    dir.Path() + "/elsewhere/Far.sf2"})
        dir.Write(name.substr(dir.Path().size() + 1), "x");
    std::filesystem::create_symlink(dir.Path() + "/elsewhere/Far.sf2", root + "A-link.sf2");
    std::filesystem::create_symlink(dir.Path() + "/elsewhere/Far.sf2", data + "0-link.sf2");
    ASSERT_EQ(::mkfifo((root + "Fifo.sf2").c_str(), 0600), 0);
    std::filesystem::create_directories(root + "Folder.sf2");

    EXPECT_EQ(Paths(Midi_ListGameSoundFonts({data, true, root})),
              (std::vector<std::string>{data + "a.sf2", data + "b.SF3", root + "Root.sf2"}));
    // The root that is its own data folder is looked at once.
    EXPECT_EQ(Paths(Midi_ListGameSoundFonts({root, true, root})), (std::vector<std::string>{root + "Root.sf2"}));
    EXPECT_EQ(Paths(Midi_ListGameSoundFonts({data, false, root})), (std::vector<std::string>{root + "Root.sf2"}));
    EXPECT_TRUE(Midi_ListGameSoundFonts({}).empty());
}

// A game's SoundFont opens only as the regular file it is: a FIFO named like
// one is refused at once instead of blocking the start, and an empty file is
// no SoundFont.
TEST(GameSoundFont, AFifoOrAnEmptyFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() + "/B.sf2").c_str(), 0600), 0);
    dir.Write("C.sf2", "");
    for (const char* name : {"B.sf2", "C.sf2"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_EQ(Midi_OpenGameSoundFont({dir.Path() + "/" + name, name, false, ""}, &error), -1);
        EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
        EXPECT_FALSE(KitMidi_IsOpen());
    }
}

}  // namespace
