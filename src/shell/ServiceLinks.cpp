#include "shell/ServiceLinks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/DataServices.h"
#include "data/FileHandle.h"
#include "data/GameFiles.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/CmdServices.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/VarServices.h"
#include "map/MapServices.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "map/TileMap.h"
#include "picture/GraphicLoad.h"
#include "save/SaveSections.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "picture/PictureCommand.h"
#include "picture/PictureEffects.h"
#include "picture/ScreenMask.h"
#include "picture/ScreenTransition.h"
#include "platform/PlatOs.h"
#include "platform/audio/KitSound.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/SystemKeys.h"
#include "shell/ShellGlobals.h"
#include "shell/Shell.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"
#include "text/EncodedText.h"
#include "text/FontCache.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "interpreter/PreLink.h"
#include "interpreter/ScriptPosition.h"
#include "text/TextServices.h"

namespace {

// Reads a whole file the kit opens by path (a mask, a transition's rule
// image, a text icon) as every file a game names is read: a path below the
// data folder through the one lookup (an archive's member, the write
// folder's copy, the loose file), so images inside data archives and those
// a game keeps in its write folder load like loose ones. A file larger than
// any image the player can hold is refused before it is read.
bool ReadThroughFileLayer(const std::string& path, std::vector<uint8_t>& out) {
    return GameFiles_ReadPath(path, out, GFX_MAX_IMAGE_FILE_BYTES) == SAFE_OK;
}

int32_t ReadPageCondition(int32_t code) { return g_Variables.ReadInt(code); }

std::string UpgradeLegacy(const std::string& text) { return Text_UpgradeLegacyCodes(text); }

void ScriptMessageBox(const std::string& caption, const std::string& text) { Plat_MessageBox(caption, text); }

// Images inside text share the map's graphic cache: loaded once per map.
int TextCachedGraphic(const std::string& name) {
    if (name.empty() || !Graphic_LoadCached(name, 1, 1, 0)) return -1;
    return Graphic_Handle(Graphic_Entry(name), 0);
}

void ScriptClipboard(const std::string& utf8) { Plat_SetClipboardText(utf8); }

// The player settings that copy every shown message to the clipboard.
bool MessagesToClipboard() { return g_MainTextToClipBoard >= 1 && g_ClipBoardUse >= 1; }

// The length of a sound file a script names (already checked to stay inside
// the game folder), read as every file a game names is (its write folder
// first, no link followed): decoded once and let go. A file past the size of
// any sound a game ships has no length.
int32_t ScriptSoundLength(const std::string& path) {
    // Bytes the kit refused before have no length, unread (a script may ask every frame).
    const bool decoded = KitSound_CreateDataType() == 0;
    if (Sound_RefusedBefore(GameFiles_Identity(path), decoded)) return -1;
    std::vector<uint8_t> image;
    std::string identity;
    if (GameFiles_Read(path, image, uint64_t{192} << 20, &identity) != SAFE_OK) return -1;
    bool refused = false;
    const int handle = KitSound_LoadFromImage(std::move(image), 3, -1, &refused);
    if (handle < 0) {
        if (refused) Sound_NoteRefused(identity, decoded);
        return -1;
    }
    const int64_t ms = KitSound_GetLengthTime(handle);
    KitSound_Delete(handle);
    return ms < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

// The file name or text of a picture for the script commands; false when
// there is no such picture.
bool ScriptPictureText(int32_t number, std::string* out) {
    if (Picture_Find(number) == nullptr) return false;
    *out = Picture_GetText(number);
    return true;
}

// The picture text code shows "<<NotFound>>" for a missing picture.
std::string TextPictureText(int number) { return Picture_GetText(number); }
// The music items of the variable operation+: 1, 2 the BGM and BGS list
// entries (-1 none or by file), 3, 4 their play positions, 5, 6 their lengths
// in milliseconds (0 while none plays).
int32_t SoundInfo(int item) {
    const Game_SoundManager& m = g_SoundManager;
    auto low32 = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    switch (item) {
    case 1:
    case 2: {
        const int32_t entry = item == 1 ? g_Screen.bgmNumber : g_Screen.bgsNumber;
        return entry < g_System.fixedSoundCount[item - 1] ? entry : -1;
    }
    case 3:
        if (m.bgmIsMidi) return Midi_GetPosition();
        return m.bgmHandle == 0 ? 0 : low32(KitSound_GetPositionTime(m.bgmHandle));
    case 4: return m.bgsHandle == 0 ? 0 : low32(KitSound_GetPositionTime(m.bgsHandle));
    case 5:
        if (m.bgmIsMidi) return Midi_GetLength(m.midiListId);
        return m.bgmHandle == 0 ? 0 : low32(KitSound_GetLengthTime(m.bgmHandle));
    case 6: return m.bgsHandle == 0 ? 0 : low32(KitSound_GetLengthTime(m.bgsHandle));
    default: return 0;
    }
}

// The sound manager as command 140 reaches it.
void LinkSoundCommands() {
    Cmd_Services& c = g_CmdServices;
    c.soundInfo = SoundInfo;
    c.soundPlay = [](int kind, int entry, int fade, int start, int channel) {
        g_SoundManager.Play(kind, entry, fade, start, channel);
    };
    c.soundPlayFile = [](int kind, int fade, int loopStart, int volume, int pitch, int start,
                         const std::string& name) {
        return g_SoundManager.PlayFile(kind, fade, loopStart, volume, pitch, start, name);
    };
    c.soundLoad = [](int kind, int entry) { g_SoundManager.LoadFromDB(kind, entry); };
    c.soundRelease = [](int kind, int entry) { g_SoundManager.ReleaseEntry(kind, entry); };
    c.soundReleaseUnused = [](bool all) { g_SoundManager.ReleaseUnused(all); };
}

// Before a save replaces the running game: the music stops while the screen
// state still names it, every image and font is let go and rebuilt, and the
// next frame does the work of a first frame.
void StopRunningGameForLoad() {
    g_SoundManager.Play(0, -1, 0, 0, -1);
    g_SoundManager.Play(1, -1, 0, 0, -1);
    Graphic_ClearCache();
    KitGraph_DeleteAll(0);
    g_System.CreateTransitionScreens();
    g_System.titleReentry = 1;
    Game_FontCache::Setup();
    Game_FontCache::Flush();
    Text_LoadIcons();
}

// Once the save layer has made the map, screen, variables, hero, pictures and
// variable database fresh: the databases are read again before the sections.
void ResetRunningGameForLoad() {
    if (g_TestPlay) {
        // The common events may have been edited since the game started.
        if (g_CommonEvents.empty()) CommonEvent_ResizeList(1);
        CommonEvent_LoadFile("BasicData/CommonEvent.dat");
        Interp_PrelinkCommonEvents();
    }
    const int skip = std::clamp(g_FrameSkipSetting, 0, 2);
    g_Screen.frameSkip = skip;
    g_FrameSkipSetting = skip;
    g_Screen.frameSkipFactor = skip == 0 ? 1.0f : skip == 1 ? 0.5f : 0.25f;
    g_SoundManager.seQueueHandles.clear();
    g_SoundManager.seQueueDelays.clear();
    g_SoundManager.seQueueChannels.clear();
    DB_LoadAll(false);
    DB_RebuildNameIndex();
}

// After the sections: what the loaded screen state says reaches the objects
// that act on it.
void AfterLoadApplied() {
    g_NeedRefresh = 1;
    g_System.LoadTransitionImage(g_Screen.transitionImage, g_Screen.transitionFrames, g_Screen.transitionHold != 0);
    for (size_t i = 0; i < g_Screen.fontSlotNames.size(); ++i)
        Font_SetSlotName(static_cast<int>(i), g_Screen.fontSlotNames[i]);
    if (!g_TestPlay) g_System.statusMode = -10;
    // A save made without the map's layers: the first frame after the load
    // reads them from the map file.
    g_System.reloadLayers = g_SaveHadNoLayers;
}

// The save body's sections, each moved by the record that owns it. The
// picture and screen writers do not change their records but are not marked
// const, since their reads and writes share one field walk.
void LinkSaveSections() {
    SaveSections& s = g_SaveSections;
    s.writeMap = [](const Game_Map& map) { return map.WriteSave(); };
    s.readMap = [](Game_Map& map, bool apply) { return map.ReadSave(apply); };
    s.writeScreen = [](const Game_Screen& screen) { return const_cast<Game_Screen&>(screen).WriteSave(); };
    s.readScreen = [](Game_Screen& screen) { return screen.ReadSave(); };
    s.writePlayer = [](const Game_Player& player) { return player.WriteSave(); };
    s.readPlayer = [](Game_Player& player) { return player.ReadSave(); };
    s.pictureCount = [](const Game_PictureList& list) { return static_cast<int>(list.pictures.size()); };
    s.writePicture = [](const Game_PictureList& list, int index) {
        return const_cast<Game_Picture&>(list.pictures[static_cast<size_t>(index)]).WriteSave();
    };
    s.readPictures = [](Game_PictureList& list, bool apply) { return list.ReadSave(apply); };
    g_SaveGameHooks.shutdown = [] { Shell_Shutdown(EXIT_DATA_FAULT); };  // a save that cannot be played
    g_SaveGameHooks.stopRunningGame = StopRunningGameForLoad;
    g_SaveGameHooks.resetRunningGame = ResetRunningGameForLoad;
    g_SaveGameHooks.afterApply = AfterLoadApplied;
}

}  // namespace

void Shell_LinkServices() {
    LinkSaveSections();
    Gfx_SetFileReader(ReadThroughFileLayer);
    Data_SetClipboardHook(Plat_SetClipboardText);
    g_PageConditionReadInt = ReadPageCondition;
    g_VarServices.upgradeLegacyCodes = UpgradeLegacy;
    g_VarServices.pictureTextBytes = Picture_TextBytes;
    g_CmdServices.messageBox = ScriptMessageBox;
    g_CmdServices.copyToClipboard = ScriptClipboard;
    g_CmdServices.messageToClipboard = MessagesToClipboard;
    g_CmdServices.soundFileLength = ScriptSoundLength;
    LinkSoundCommands();
    g_CmdServices.transitionSetup = Transition_Setup;
    g_CmdServices.transitionPrepare = Transition_Prepare;
    g_CmdServices.transitionExecute = Transition_Execute;
    g_CmdServices.transitionsDrawn = true;
    g_CmdServices.maskEnsureScreen = [] { g_ScreenMask.EnsureScreen(); };
    g_CmdServices.maskRecordCommand = [](int32_t kind, int32_t x, int32_t y, int32_t value, const std::string& name) {
        g_ScreenMask.RecordCommand(kind, x, y, value, name);
    };
    g_CmdServices.maskApplyCommand = [](int32_t x, int32_t y, int32_t mode, int32_t centre, const std::string& name) {
        g_ScreenMask.ApplyCommand(x, y, mode, centre, name);
    };
    g_CmdServices.maskClearAll = Mask_ClearAll;
    g_TileMapMaskOn = Mask_IsOn;
    g_InterpServices.pollKeyInput = Interp_PollKeyInput;
    g_InterpServices.lookBetweenCommands = Shell_LookBetweenCommands;
    g_TextServices.loadCachedGraphic = TextCachedGraphic;
    g_TextServices.describeLocation = Interp_DescribeLocation;
    g_CmdServices.pictureProperty = Picture_Property;
    g_CmdServices.pictureText = ScriptPictureText;
    g_TextServices.pictureText = TextPictureText;
    g_CmdServices.pictureEffectRange = Picture_EffectRange;
    Map_LinkServices();
    Picture_RegisterCommands();
}
