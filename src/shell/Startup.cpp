#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "data/Descramble.h"
#include "data/FileHelpers.h"
#include "data/FileStreamOps.h"
#include "data/FullPath.h"
#include "data/WriteQuota.h"
#include "data/archive/ArchiveDiscovery.h"
#include "data/archive/ArchiveMount.h"
#include "data/archive/ArchiveSettings.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "gamedata/DatabaseReport.h"
#include "gamedata/GameData.h"
#include "gamedata/GamedataNotice.h"
#include "net/HttpTransfer.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/KitLog.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/audio/KitSound.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "platform/PlatConfig.h"
#include "platform/MsRand.h"
#include "platform/PlatOs.h"
#include "platform/PlatOwner.h"
#include "platform/PlayersFiles.h"
#include "platform/PlatProcess.h"
#include "platform/PlatThread.h"
#include "platform/SafeFile.h"
#include "save/SaveManager.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "shell/DebugWindow.h"
#include "shell/ErrorReporter.h"
#include "shell/GameFolders.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/PrivateFonts.h"
#include "shell/ServiceLinks.h"
#include "shell/Scene.h"
#include "shell/Shell.h"
#include "shell/ShellEnv.h"
#include "shell/SystemKeys.h"
#include "shell/ShellGlobals.h"
#include "shell/StartupOptions.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"

namespace {
std::unique_ptr<Game_Scene> g_Scene;
constexpr const char* kStartupCaption = "Error!";

void ShowBox(const std::string& caption, const std::string& text) { Plat_MessageBox(caption, text); }
// A box about a data file: an archive that could not be opened makes its files
// look missing or damaged, so the first box after that names the archive and why.
void DataBox(const std::string& text, const std::string& caption) {
    static size_t named = 0;
    std::string shown = text;
    const std::vector<std::string>& unreadable = Archive_UnreadableReports();
    for (; named < unreadable.size(); ++named) shown += "\r\n\r\n" + unreadable[named];
    Plat_MessageBox(caption, shown);
}
void DataReport(const std::string& l1, const std::string& l2, const std::string& l3) { Err_Report(true, l1, l2, l3); }
// Game-data reports come from a running script (a chip number it gave): the
// third line is that script's position.
void GamedataReport(const std::string& l1, const std::string& l2) {
    Err_Report(true, l1, l2, Interp_DescribeLocation());
}

// The notice after a start that died. Of the two ways out the system offers,
// one names a Windows settings program there is none of here: the notice
// gives the other alone, Game.ini, with its place (the write folder).
std::string StartGuardText() {
    return Msg_Translate("前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替えてください。") +
           std::string("\r\n\r\n") + Ini_Path();
}

// The folder that the game folder's name is relative to: the program's, unless
// the name is an absolute path.
std::string GameFolderBase() { return !g_DataDirName.empty() && g_DataDirName[0] == '/' ? std::string() : g_BaseDir; }

std::string WithSlashEnd(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The game folder's name without its trailing "/".
std::string FolderStem(const std::string& dirName) {
    std::string s = dirName;
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// A game's own folder holds at most this many runs' quotas.
constexpr uint64_t kWriteFolderCapQuotas = 4;

// The write folder: VORN_WRITE_DIR, the root, or a folder of the game's own
// under the user's data folder when the root may not be written: an installed
// game (no one may write its root), a data folder named on its own (its saves
// would mix with its data), a folder that is or holds the player's own (no
// game may replace the player or plant files the next game would read), or,
// for the superuser, a folder another user owns (its files would become the
// superuser's) or one every account may read and no other may write (every
// account would continue from the superuser's saves). With no user data folder either, nothing is written at all;
// the game still plays. Every writer asks Plat_WriteDir from here on.
void PrepareWriteFolder(const std::string& root, bool rootIsDataFolder) {
    // What the game may write this run; a folder of its own gets a cap too
    // (below). The root and VORN_WRITE_DIR hold more than the game's writes,
    // so only the run's writes count there.
    const uint64_t quota = static_cast<uint64_t>(Plat_Config().writeQuotaBytes);
    WriteQuota_Start(quota, 0, 0);
    const std::string configured = Plat_Config().writeDir;
    const std::string playerDir = Plat_ExecutableDir();
    const char* reason = nullptr;
    if (!configured.empty()) {
        if (!Shell_FolderHolds(configured, playerDir)) {
            Plat_SetWriteDir(WithSlashEnd(configured));
            File_SetErrorLogFolder(WithSlashEnd(configured));
            return;
        }
        reason = "VORN_WRITE_DIR is or holds the player's own folder, which is never written";
    } else {
        RootWriteFacts facts;
        facts.isPlayersFolder = Plat_SameFolder(root, playerDir);
        facts.holdsPlayer = Shell_FolderHolds(root, playerDir);
        facts.isDataFolder = rootIsDataFolder;
        facts.writable = Plat_IsWritableFolder(g_BaseDir);
        facts.userId = Plat_EffectiveUserId();
        facts.ownerKnown = Plat_FolderOwnerId(root, &facts.ownerId);
        facts.installedForAll = facts.userId == 0 && Shell_IsInstalledForAll(root);
        reason = Shell_WhyRootIsNotWritten(facts);
        if (reason == nullptr) {
            Plat_SetWriteDir(g_BaseDir);
            File_SetErrorLogFolder(g_BaseDir);
            return;
        }
    }
    const std::string userData = Plat_UserDataDir();
    if (userData.empty()) {
        std::fprintf(stderr,
                     "vorn-player: %s, and there is no user data folder (neither XDG_DATA_HOME nor HOME is an "
                     "absolute path); nothing will be saved\n",
                     reason);
        Plat_SetNoWriteFolder();
        File_SetErrorLogFolder("");
        return;
    }
    // Named after the root's resolved path, so every way to it finds the same folder.
    OwnWriteFolder own =
        Shell_ClaimOwnWriteFolder(userData, root, Shell_OwnWriteFolderName(root), Shell_OldWriteFolderName(root));
    if (!own.folder.empty() && Shell_FolderHolds(own.folder, playerDir)) {
        own.error = "the write folder " + own.folder + " holds the player's own folder, which is never written";
        own.folder.clear();
    }
    if (own.folder.empty()) {
        std::fprintf(stderr, "vorn-player: %s, and %s; nothing will be saved\n", reason, own.error.c_str());
        Plat_SetNoWriteFolder();
        File_SetErrorLogFolder("");
        return;
    }
    if (!own.adopted.empty())
        std::fprintf(stderr, "vorn-player: the saves and settings in %s moved to %s\n", own.adopted.c_str(),
                     own.folder.c_str());
    if (const std::string advice = Shell_OldFolderAdvice(own); !advice.empty())
        std::fprintf(stderr, "vorn-player: %s\n", advice.c_str());
    std::fprintf(stderr,
                 "vorn-player: %s; saves, settings, the error log (Game_ErrorLog.txt) and screenshots go to %s\n",
                 reason, own.folder.c_str());
    // Measured once: what earlier runs left there counts against the cap,
    // but for the bytes the player itself wrote (its settings, logs and
    // screenshots), which the record beside the folder holds: a game may
    // write those names too, and what it wrote counts whatever the name.
    const uint64_t cap = kWriteFolderCapQuotas * quota;
    std::string folderName = own.folder;
    while (!folderName.empty() && folderName.back() == '/') folderName.pop_back();
    const size_t slash = folderName.find_last_of('/');
    PlayersFiles_Open(own.folder, folderName.substr(0, slash), folderName.substr(slash + 1) + kPlayersRecordExt);
    WriteQuota_Start(quota, cap, WriteQuota_MeasureFolder(own.folder, cap, PlayersFiles_OwnBytes));
    Plat_SetWriteDir(own.folder);
    File_SetErrorLogFolder(own.folder);
}

void TestPlayLog(const char* text) {
    if (g_TestPlay) KitLog_Write(text);
}
}  // namespace

std::string Shell_ArchiveLookupRoot() {
    // A data folder that is its own root: archives below it stand for its folders.
    if (g_DataDirName.empty()) return g_BaseDir;
    // A name after the folder makes every component of it resolved, ".." last too.
    std::string folder = File_MakeFullPath(GameFolderBase() + FolderStem(g_DataDirName) + "/x", "/");
    folder.resize(folder.size() - 2);
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash + 1);
}

std::string Shell_FindDataArchive(std::string* keyString) {
    *keyString = Archive_LocateDataArchive(g_BaseDir);
    const std::string archivePath = GameFolderBase() + FolderStem(g_DataDirName) + g_ArchiveExt;
    // A data folder that is its own root is a folder: no archive stands for it.
    int type = g_DataDirName.empty() ? ARCHIVE_PROBE_FOLDER : Shell_ProbeDataArchive(archivePath);
    if (type == ARCHIVE_PROBE_MISSING)
        return Fmt_Format(Msg_Translate("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"),
                          (GameFolderBase() + g_DataDirName).c_str());
    if (type == ARCHIVE_PROBE_UNKNOWN_TYPE)
        return Fmt_Format(Msg_Translate("以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s"),
                          archivePath.c_str());
    // A data folder that is a link is never looked into: its descriptor and
    // archives are not the game's.
    if (type == ARCHIVE_PROBE_FOLDER && !Shell_IsLink(g_DataRoot)) {
        // A loose game folder: a descriptor inside it may name the extension
        // (its key string is not used), then the archives inside it decide,
        // all of one type. Files with the extension that are no archives are
        // passed over, and the listing is sorted, so the outcome never depends
        // on folder order.
        Archive_LocateDataArchive(g_DataRoot);
        type = 0;
        std::string firstName;
        for (const std::string& name : Archive_ListFolderArchives(g_DataRoot, g_ArchiveExt)) {
            const int r = Shell_ProbeDataArchive(g_DataRoot + name);
            if (r >= 10) {
                if (type != 0 && r != type)
                    return Fmt_Format(
                        Msg_Translate("以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一されていなければデータを読み込むことはできません。\r\n起動を中断します。\r\n\r\n %s\r\n\r\n %s"),
                        firstName.c_str(), name.c_str());
                if (type == 0) firstName = name;
                type = r;
            } else if (r == ARCHIVE_PROBE_UNKNOWN_TYPE) {
                return Fmt_Format(
                    Msg_Translate("以下の暗号化データは、現在の Game.exe では\r\n動作させられない未知のバージョンのため読み込めません。\r\n起動を中断します。\r\n\r\n %s"),
                    name.c_str());
            } else if (r == ARCHIVE_PROBE_TOO_OLD) {
                return Fmt_Format(
                    Msg_Translate("以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした。\r\n起動を中断します。\r\n\r\n %s"),
                    name.c_str());
            }
        }
    }
    if (type >= 10 && type <= 12) {
        *keyString = Archive_KeyStringForType(type);
    } else if (type == ARCHIVE_PROBE_NOT_ARCHIVE || type == ARCHIVE_PROBE_TOO_OLD) {
        return Fmt_Format(
            Msg_Translate("以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できませんでした。起動を中止します。\r\n\r\n %s"),
            archivePath.c_str());
    }
    return {};
}

std::string Shell_StartupTitle(int step) {
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        size_t at = s.find(from);
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    if (step < 0) {
        std::string t = Msg_Translate("<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更");
        t = replace(t, "<TITLE>", g_GameData.Text(TXT_TITLE));
        t = replace(t, "<TITLE_PLUS>", g_GameData.Text(TXT_TITLE_SUFFIX));
        return replace(t, "<SOFT>", "");
    }
    std::string gauge;
    for (int i = 0; i < 4; ++i) gauge += Msg_Translate(i < step ? MsgKey("■ ") : MsgKey("□ "));
    std::string t = std::string(Msg_Translate("起動中です、初期化処理を行っています")) + " <GUAGE>" + "  <SOFT>";
    t = replace(t, "<GUAGE>", gauge);
    return replace(t, "<SOFT>", g_SoftModeFlag >= 1 ? Msg_Translate("【ソフトウェアモード】") : "");
}

void Shell_ShowStartupProgress(int step) {
    KitWindow_SetTitle(Shell_StartupTitle(step).c_str());
    KitSys_ProcessMessage();
}

int Shell_Main(const std::vector<std::string>& args) {
    // 1-3: the command line and a provisional interface language.
    g_CommandLine = args;
    const CommandLineOptions opt = Shell_ParseCommandLine(args);
    g_TestPlay = opt.testPlay;
    g_EnglishUi = Msg_ProvisionalEnglishUi();
    // The player's own switches answer and end before anything is read or written.
    if (opt.help) {
        std::fputs(Shell_UsageText().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::fputs(Shell_VersionText().c_str(), stdout);
        return 0;
    }
    if (!opt.unknownSwitch.empty()) {
        std::fprintf(stderr, "vorn-player: unknown switch '%s'; 'vorn-player --help' lists the switches\n",
                     opt.unknownSwitch.c_str());
        return 2;
    }
    if (!opt.error.empty()) {
        // "-f" with no folder after it names no game folder at all.
        ShowBox(kStartupCaption,
                Fmt_Format(Msg_Translate("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"),
                           "-f"));
        return 2;
    }
    // A switch that is not understood, or a write folder that cannot be made,
    // stops the start before anything is written.
    if (!Plat_ConfigError().empty()) {
        ShowBox(kStartupCaption, Plat_ConfigError());
        return 2;
    }
    // 7: the game's root and data folder, from the folder named on the command
    // line (the current folder without one), and the folder it writes to.
    // A folder that holds no game stops here, before anything is written.
    const GameLayout layout = Shell_FindGameLayout(opt.gameFolder, Plat_LaunchDir(), g_ArchiveExt);
    if (!layout.note.empty()) std::fprintf(stderr, "vorn-player: %s\n", layout.note.c_str());
    if (!layout.isGame) {
        // Said on stderr and in the box: a player started from a desktop
        // launcher sees only the box.
        const std::string ext = g_ArchiveExt.empty() ? std::string(g_ArchiveExtList[0]) : g_ArchiveExt;
        const std::string wants =
            Fmt_Format(Msg_Translate("そこには BasicData、Data/、データアーカイブ（%s、%s）のどれもありませんでした。"),
                       ("Data" + ext).c_str(), ("BasicData" + ext).c_str());
        std::fprintf(stderr, "vorn-player: %s holds no game: no %s was found there\n", layout.folder.c_str(),
                     Shell_GameFolderWants(g_ArchiveExt).c_str());
        // "Not found" only of a folder that is not there: one that is there
        // holds no game, and the box says so, as stderr does.
        std::error_code ec;
        const bool there = std::filesystem::is_directory(layout.folder, ec);
        const std::string head =
            there ? Fmt_Format(Msg_Translate("以下のフォルダにはゲームがありません、起動を中止します。\r\n\r\n %s"),
                               layout.folder.c_str())
                  : Fmt_Format(Msg_Translate("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"),
                               layout.folder.c_str());
        ShowBox(kStartupCaption, head + "\r\n\r\n" + wants + (layout.note.empty() ? "" : "\r\n" + layout.note));
        return 2;
    }
    // Games name their files with backslashes as separators too: a root whose
    // path holds one is reached by a name without it.
    g_BaseDir = Plat_FolderWithoutBackslash(layout.root);
    g_DataDirName = layout.dataDirName;
    g_DataRoot = g_BaseDir + g_DataDirName;
    PrepareWriteFolder(layout.root, layout.dataDirName.empty());
    // A game that restarts the player goes on with what its run wrote.
    WriteQuota_CarryRun(Plat_RelaunchWritten());
    KitLog_SetEnabled(g_TestPlay);
    KitChar_SetCharCodeFormat(65001);
    const int desktopDepth = Plat_DesktopDepth();
    TestPlayLog(Msg_Translate("Main 初期化開始\n"));
    KitInput_SetUseDirectInputMouse(1);
    KitWindow_SetIcon(100);
    KitScreen_SetUseHardware(1);

    // Every box, report and translation of the lower layers goes through the shell.
    Data_SetMessageBoxHook(DataBox);
    Shell_LinkServices();
    DB_SetReportHook(DataReport);
    g_GamedataReportSink = GamedataReport;
    // A missing or damaged data file ends the program through the orderly shutdown.
    DataFile_SetExitHook([](int code) { Shell_Shutdown(code); });
    Shell_InstallErrorEnv();

    // 8-11: staged downloads, the data archive.
    Archive_SetUnreadableLog([](const std::string& line) { File_AppendErrorLog(line); });
    Archive_SetLookupRoot(Shell_ArchiveLookupRoot());
    std::error_code ec;
    std::filesystem::current_path(g_BaseDir, ec);
    if (g_TestPlay && std::filesystem::exists(g_BaseDir + "Game_PosErrorStop.txt")) g_PosErrorStop |= 1;
    Archive_SetEnabled(1);
    // A data folder that is a link is never read through (its archive beside
    // it may still hold the game): no downloads are merged and no SoundFont is
    // looked for in it (nor fonts or archives, see their own steps).
    const bool dataFolderIsLink = Shell_IsLink(g_DataRoot);
    if (!dataFolderIsLink && std::filesystem::is_directory(g_DataRoot)) File_MergeStagedDownloads(g_DataRoot);
    std::string key;
    const std::string stop = Shell_FindDataArchive(&key);
    if (!stop.empty()) {
        ShowBox(kStartupCaption, stop);
        return 2;
    }
    Archive_SetExtension(g_ArchiveExt.substr(1));
    Archive_SetKeyString(key.c_str());
    Archive_SetPriority(0);
    for (char& c : key) c = static_cast<char>(Plat_Rand().Next());

    // 12-18: Game.dat and the screen it asks for. The defaults come first:
    // a file of an older editor holds fewer settings, and a game without one
    // runs on them alone.
    g_GameData.SetDefaults();
    g_GameData.Load(g_DataRoot + "BasicData/Game.dat", true);
    KitGraph_SetCreateOptionA(0);
    // Games made with editor 2.10 or older were balanced on the old volume law.
    KitSound_SetVolumeCurve(g_GameData.Value(VAL_DATA_VERSION) <= 210 ? 1 : 0);
    KitWindow_SetRunWhenInactive(1);
    g_MidiAvailable = 1;
    TestPlayLog(Msg_Translate("ゲーム基本情報ファイル読み込み完了\n"));
    const ScreenSetup screen =
        Shell_ComputeScreen(g_GameData.Option(OPT_TILE_SIZE), g_GameData.Value(VAL_SCREEN_WIDTH),
                            g_GameData.Value(VAL_SCREEN_HEIGHT), g_GameData.Option(OPT_CUSTOM_SCREEN));
    g_TileSize = screen.tileSize;
    g_ScreenScale = screen.scale;
    g_ScreenWidth = screen.width;
    g_ScreenHeight = screen.height;
    for (int i = 22; i <= 31; ++i) g_GameData.Option(i) = 1;
    KitScreen_SetMode(g_ScreenWidth, g_ScreenHeight, desktopDepth == 16 ? 16 : 32, 60);
    KitWindow_SetResizable(1, 1);
    KitScreen_SetFullScreenScaling(g_GameData.Option(18) == 1 ? 0 : 1, 0);
    g_FramesPerUpdate = Shell_FramesPerUpdate(g_GameData.Option(OPT_FRAME_RATE));
    g_Screen.SetDefaults();

    // 19-24: Game.ini, display and the Start guard.
    int start = 0, soft = 0, window = 1, seBgm = 3, skip = 0;
    Ini_ReadSettings(&start, &soft, &window, &seBgm, &skip);
    if (desktopDepth == 24 && g_WindowModeFlag == 1) {
        g_WindowModeFlag = 0;
        ShowBox(Msg_Translate("画面モード調整"),
                Msg_Translate("24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。"));
    }
    KitScreen_GetDisplayCount();
    KitScreen_SetDisplayIndex(g_DisplayNumber <= 0 ? -1 : g_DisplayNumber - 1);
    ChangeWindowMode(g_WindowModeFlag == 1);
    if (g_OldDirectXUse == 1) KitScreen_SetGraphicsBackend(1);
    if (start == 1) {
        g_WindowModeFlag = 1;
        ChangeWindowMode(1);
        ShowBox(Msg_Translate("起動中です、初期化処理を行っています"), StartGuardText());
    }
    if (g_SoftModeFlag == 1) {
        KitScreen_SetUseHardware(0);
        KitScreen_SetUseDirect3D11(0);
        KitGraph_SetCreateOptionB(0);
    } else {
        Ini_WriteSettings(1, 0);
    }

    // 25-27: the kit.
    KitWindow_SetStyleMode(7);
    Shell_ShowStartupProgress(-1);
    KitWindow_SetScale(1.0, -1.0);
    if (KitSys_Init() == -1) {
        std::string text = Msg_Translate("起動に失敗しました。\r\nすでにGame.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもGameを確認できない場合は、\r\n　Ctrl+Alt+Delの「タスクマネージャ」からGameプロセスを切ってください。");
        // The advice after the first line is about another copy of the game
        // holding the screen on Windows; when the platform said why it could
        // not start, that reason takes its place.
        if (const std::string reason = Plat_InitError(); !reason.empty())
            text = text.substr(0, text.find("\r\n")) + "\r\n\r\n" + reason;
        ShowBox(Msg_Translate("エラー"), text);
        Ini_WriteSettings(0, 0);
        return 2;
    }
    Shell_ShowStartupProgress(0);
    // The monitors are known once the kit has started.
    if (g_DisplayNumber <= 0) {
        // The monitor under the cursor, where the window opened: the debug
        // window keeps inside it.
        const std::vector<PlatMonitor> monitors = Plat_GetMonitors();
        const int under = Plat_MonitorUnderCursor();
        if (under >= 0 && static_cast<size_t>(under) < monitors.size()) {
            const PlatRect& b = monitors[static_cast<size_t>(under)].bounds;
            g_MonitorRect = {b.x, b.y, b.w, b.h};
        }
    }
    for (int i = 0; i < 11; ++i) KitTime_Wait(16);

    // 28: the game's own fonts.
    Shell_RegisterPrivateFonts();

    // 29-34: archives in memory, the window, MIDI, the second Start write.
    g_PreloadedArchives = Archive_PreloadForStartup(GameFolderBase(), g_DataDirName, Archive_PreloadBudget());
    g_MainWindow = KitWindow_GetHandle();
    KitWindow_SetHookProc(Shell_WindowHook);
    KitGraph_SetLoadOption(0);
    std::filesystem::remove(File_ErrorLogPath(), ec);
    // The record must not keep the old log's entry: this run's first line
    // would then not follow it, and the new log would count as the game's.
    PlayersFiles_Removed(File_ErrorLogPath());
    Archive_ForgetReportedFailures();  // a damaged archive is named in the new log too
    KitWindow_SetHookResultUsed(0);
    Shell_ShowStartupProgress(1);
    Midi_SoundFontPlaces soundFonts;
    soundFonts.dataFolder = GameFolderBase() + g_DataDirName;
    soundFonts.looseDataFolder = !dataFolderIsLink;
    soundFonts.root = g_BaseDir;
    if (g_GameData.Option(3) != 1) Midi_NoteUnusedSoundFonts(soundFonts, "the game turns MIDI off");
    if (g_GameData.Option(3) == 1) {
        // The MIDI player needs a General MIDI SoundFont (the user's, the
        // game's own in its data or root folder, or the system's); without
        // one the game runs without MIDI, and the log says which package to
        // install.
        std::string reason;
        if (Midi_LoadLibrary(soundFonts, &reason)) {
            Midi_OpenDevice(-1);
        } else {
            std::fprintf(stderr, "vorn-player: MIDI is off. %s\n", reason.c_str());
            KitLog_Write("MIDI is off. " + reason + "\n");
            ShowBox(Msg_Translate("初期化失敗"),
                    Msg_Translate("実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。"));
            g_MidiAvailable = 0;
        }
    }
    // The debug window stands beside a window, never over a full screen.
    if (opt.debugWindow && g_WindowModeFlag != 0) DebugWin_Create();
    Ini_WriteSettings(0, 0);

    // 35-38: databases, the scene, title processing.
    DB_LoadAll(false);
    DB_RebuildNameIndex();
    g_Scene = std::make_unique<Game_Scene>();
    g_Scene->Setup();  // the window images, now that the databases name them
    Shell_SetReloadScene(g_Scene.get());
    KitScreen_SetRestoreCallback(Shell_RestoreGraphics);
    TestPlayLog(Msg_Translate("タイトル処理開始\n"));
    if (!Shell_TitleProcessing(true)) return 2;

    // The scene loop.
    while (KitSys_ProcessMessage() != -1) {
        g_Scene->RunSceneState(g_System.sceneState);
        if (g_System.sceneState == SCENE_RESTART) {
            // Slot writes still pending belong to the game being left, and
            // reach the disk with every file it wrote.
            Save_FlushPending();
            SafeFile_SyncWritten();
            g_System.titleReentry = 1;
            if (!Shell_TitleProcessing(false)) return 2;
        }
        if (g_System.sceneState == SCENE_EXIT) break;
    }
    Shell_SetReloadScene(nullptr);
    g_Scene.reset();
    Save_FlushPending();
    return g_ExitCode;
}

void Shell_Shutdown(int exitCode) {
    if (g_DebugWindowOpen) DebugWin_Destroy();
    // The scene points at the hero, the map and kit images: it is taken down
    // here, while they all live, and not left to the destructors that run at
    // exit in an order of their own. (A start-up that stopped after building
    // it, or a command that ends the game, comes here with it alive.)
    Shell_SetReloadScene(nullptr);
    g_Scene.reset();
    Net_AbortRequest();
    for (const std::string& path : g_PreloadedArchives) Archive_Release(path);
    g_PreloadedArchives.clear();
    Sound_DeleteAll();
    Sound_ForgetRefusedFiles();
    KitMask_DeleteScreen();
    KitGraph_DeleteAll();
    KitSoftImage_DeleteAll();
    KitFont_DeleteAll();
    if (g_MidiAvailable == 1) {
        Midi_EnsureInstance();
        Midi_ClearList();
    }
    Midi_UnloadLibrary();
    Save_FlushPending();
    // Settings are written back only when they were read: a start-up that
    // stopped earlier must not replace the player's file with defaults.
    // The write, and the disk's wait for it and for every file the game
    // wrote since the last frame's end, go on beside the pause that follows,
    // so that a busy disk does not lengthen the ending by its own time as
    // well; its box, if it failed, comes once the pause is over. A machine
    // that gives no thread (its memory ceiling reached but for a stack) has
    // them written here, before the pause, and the ending goes on alike.
    const bool writeSettings = Ini_WasRead();
    bool settingsStored = false;
    std::thread settingsWriter;
    const int frameSkip = g_Screen.frameSkip;
    const auto storeAndSync = [&settingsStored, writeSettings, frameSkip] {
        if (writeSettings) settingsStored = Ini_StoreSettings(0, frameSkip);
        SafeFile_SyncWritten();
    };
    if (!Plat_StartThread(settingsWriter, storeAndSync)) storeAndSync();
    KitTime_Wait(100);
    if (settingsWriter.joinable()) settingsWriter.join();
    if (writeSettings) Ini_ReportWrite(settingsStored);
    Shell_ClearPrivateFonts();
    KitSys_End();
    PlayersFiles_FlushNow();  // after the last of the player's writes (settings, logs)
    SafeFile_SyncWritten();
    std::exit(exitCode);
}
