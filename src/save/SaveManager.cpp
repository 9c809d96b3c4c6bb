#include "save/SaveManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "data/Descramble.h"
#include "data/FileHandle.h"
#include "data/FileHelpers.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/PathSafety.h"
#include "data/ReadBudget.h"
#include "data/WriteQuota.h"
#include "gamedata/GameData.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "platform/FileWorkRates.h"
#include "platform/Format.h"
#include "platform/PlatFileWrite.h"
#include "platform/PlatOs.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"
#include "save/SaveFile.h"
#include "save/SaveSections.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"

Game_SaveManager g_SaveManager;
int g_SaveFlushCount = 0;

namespace {

namespace fs = std::filesystem;

// A save holds the texts' total with room for the records around them.
static_assert(SAVE_MAX_FILE_BYTES >= VAR_STRINGS_MAX_TOTAL_BYTES + (int64_t{256} << 20));
// Bytes after the last section (end marker included) that a save may carry.
constexpr int64_t kMaxSlackBytes = 200;
// A refused file is moved aside at most this many times ("x" per try).
constexpr int kRenameTries = 64;
// The ending of a save set aside for being larger than a load may take.
constexpr const char* kTooLargeEnding = ".tooLarge";
// Room kept in a report line for the rest of the message.
constexpr size_t kMaxTitleInReport = 900;

void Report(bool flush, std::string line1, std::string line2, std::string line3) {
    if (g_SaveGameHooks.report)
        g_SaveGameHooks.report(flush, std::move(line1), std::move(line2), std::move(line3));
    else
        Err_Report(flush, std::move(line1), std::move(line2), std::move(line3));
}

// A notice is no failure: the save it goes with was written, and the
// latest report's text, which a game may read as the save's failure, stays.
void Notice(std::string line1, std::string line2, std::string line3) {
    if (g_SaveGameHooks.notice)
        g_SaveGameHooks.notice(std::move(line1), std::move(line2), std::move(line3));
    else
        Err_Notice(std::move(line1), std::move(line2), std::move(line3));
}

std::time_t Now() { return g_SaveGameHooks.now ? g_SaveGameHooks.now() : std::time(nullptr); }

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A text cut to at most max bytes, never inside a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// A save's path split into the save folder and the name below it, when it
// lies below the save folder (only the folder at the front of the path counts;
// the same text further in is part of the name).
bool BelowSaveFolder(const std::string& path, std::string* name) {
    const std::string base = Save_BaseFolder();
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    *name = path.substr(base.size());
    return true;
}

// Writes a save's bytes: below the save folder with its folders made and never
// through a link (platform/SafeFile.h); any other path as the caller gave it.
// Why the last save write failed, for the report: the player is told that a
// symbolic link stands in the way rather than to check permissions alone.
// SAFE_OK when no reason is known.
SafeFileError g_LastWriteError = SAFE_OK;
// The last save write was refused because the game has written what it may.
bool g_LastWriteOverQuota = false;
// The last save was refused because its image is larger than a save may be,
// or (with g_LastImageTooManyRecords) would build more than a load may.
bool g_LastImageTooLarge = false;
bool g_LastImageTooManyRecords = false;
// The last save write found a file the player had told of as left where it
// lies, and could not move it aside.
bool g_LastKeepFailed = false;
// Where the last save write moved such a file before it wrote the slot.
std::string g_LastSetAsideTo;

void ForgetWhy() {
    g_LastWriteError = SAFE_OK;
    g_LastWriteOverQuota = false;
    g_LastImageTooLarge = false;
    g_LastImageTooManyRecords = false;
    g_LastKeepFailed = false;
    g_LastSetAsideTo.clear();
}

// Paths of slots whose refused file stayed where it lies (see
// Save_RefusedInPlace), each with the ending it takes when a write of the
// slot sets it aside. Kept apart from the manager, which a return to the
// title starts afresh: the file is still there then, and was told of once.
std::map<std::string, std::string> g_RefusedInPlace;

// The ending under which the file at base/name must be set aside before the
// slot is written, or an empty text when the write may replace it. The
// player told of a file refused in place as left there, so it is never
// written over; nor is a file larger than any save this player writes,
// which a run before this one told of alike.
std::string EndingToKeep(const std::string& path, const std::string& base, const std::string& name) {
    SafeFileInfo info;
    if (SafeFile_Stat(base, name, &info) != SAFE_OK || !info.isFile) return {};
    if (const auto it = g_RefusedInPlace.find(path); it != g_RefusedInPlace.end()) return it->second;
    if (info.size > static_cast<uint64_t>(Save_MaxFileBytes())) return kTooLargeEnding;
    return {};
}

bool WriteSaveBytes(const std::string& path, const uint8_t* data, size_t size, bool durableNow) {
    ForgetWhy();
    std::string name;
    if (BelowSaveFolder(path, &name)) {
        // Saves count with what a game writes (data/WriteQuota.h), or a game
        // could fill the disk through slots. A slot file that exists costs
        // only its growth (a smaller save gives blocks back), so a rewrite
        // that adds no block always goes, as does one that grows within what
        // is left; growth past the quota is refused as a new file past it is.
        // The old file stays whole: nothing is written.
        // A file that must be kept goes aside under a free name first; the
        // new file then adds its whole size, as any new file does. When the
        // quota refuses that, nothing is moved or written.
        const std::string base = Save_BaseFolder();
        const std::string keep = EndingToKeep(path, base, name);
        const int64_t cost = keep.empty() ? WriteQuota_Cost(base, name, size) : WriteQuota_FileBytes(size);
        if (!WriteQuota_Take(cost)) {
            g_LastWriteOverQuota = true;
            return false;
        }
        if (!keep.empty()) {
            g_LastSetAsideTo = Save_RenameAside(path, keep);
            if (g_LastSetAsideTo.empty()) {
                WriteQuota_Give(cost);
                g_LastKeepFailed = true;
                return false;
            }
            g_RefusedInPlace.erase(path);
        }
        const SafeFileError e =
            SafeFile_Write(base, name, data, size, SAFE_MAKE_FOLDERS | (durableNow ? SAFE_SYNC_NOW : 0));
        g_LastWriteError = e;
        if (e != SAFE_OK) WriteQuota_Give(cost);
        return e == SAFE_OK;
    }
    // A path the caller gave (outside the save folder) is always durable at once.
    return Plat_WriteFileReplacing(path, data, size) == PLAT_WRITE_OK;
}

// The reason in the interface language.
const char* WriteFailureReason(SafeFileError e) {
    switch (e) {
    case SAFE_BAD_NAME: return Msg_Translate("名前がフォルダの外を指すおそれがあります");
    case SAFE_NOT_FOUND: return Msg_Translate("見つかりません");
    case SAFE_LINK: return Msg_Translate("パスの途中にシンボリックリンクがあります");
    case SAFE_NOT_FILE: return Msg_Translate("通常のファイルまたはフォルダが必要な場所に、別の種類のものがあります");
    case SAFE_TOO_LARGE: return Msg_Translate("ファイルが大きすぎます");
    case SAFE_EXISTS: return Msg_Translate("書き込み先がすでに存在します");
    case SAFE_OK:
    case SAFE_IO: break;
    }
    return Msg_Translate("ファイルシステムに拒否されました");
}

// The first line of a failed save's report. A save refused by the quota or
// by its size leads with that reason: the permissions text would send the
// player after the wrong remedy.
std::string CannotSaveTitle() {
    if (g_LastWriteOverQuota) {
        // In MiB: the bounds are set in MiB and below 2^31 of them.
        const int run = static_cast<int>(WriteQuota_RunBytes() >> 20);
        const int cap = static_cast<int>(WriteQuota_FolderCap() >> 20);
        if (cap == 0)
            return Fmt_Format(Msg_Translate("エラー：ゲームが書き込める量の上限に達したため、セーブデータを保存できませんでした（1回の起動で%dMiBまで、VORN_WRITE_QUOTA_MBで上げられます）"),
                              run);
        return Fmt_Format(Msg_Translate("エラー：ゲームが書き込める量の上限に達したため、セーブデータを保存できませんでした（1回の起動で%dMiB、ゲームのフォルダ全体で%dMiBまで、VORN_WRITE_QUOTA_MBで上げられます）"),
                          run, cap);
    }
    if (g_LastImageTooLarge && g_LastImageTooManyRecords)
        return Msg_Translate("エラー：セーブデータが大きすぎるため保存できませんでした（読み込むときに要るメモリがプレイヤーの上限を超えます）");
    if (g_LastImageTooLarge)
        return Fmt_Format(Msg_Translate("エラー：セーブデータが大きすぎるため保存できませんでした（読み込めるのは%dMiBまでです）"),
                          static_cast<int>(Save_MaxFileBytes() >> 20));
    return Msg_Translate("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください");
}

// The file's line of a failed write's report: its path and, when known and
// not told by the first line already, why.
std::string FailedWriteLine(const std::string& path) {
    if (g_LastWriteOverQuota || g_LastImageTooLarge) return path;
    if (g_LastKeepFailed)
        return path + " (" + Msg_Translate("そこにある読み込めなかったファイルを、名前を変えて残すことができません") + ")";
    return g_LastWriteError == SAFE_OK ? path : path + " (" + WriteFailureReason(g_LastWriteError) + ")";
}

// Tells where the last save write moved the file it kept, if it moved one:
// the player said the file was left where it lay. A notice, not a report:
// the move is no failure of the save, whose own failure (if the write then
// fails) is reported after it.
void TellSetAside() {
    if (g_LastSetAsideTo.empty()) return;
    const std::string movedTo = std::move(g_LastSetAsideTo);
    g_LastSetAsideTo.clear();
    Notice(Msg_Translate("読み込めなかったセーブデータは上書きせずに残しました"),
           Fmt_Format(Msg_Translate("ファイル名を次のように変更しました：%s"), CutUtf8(movedTo, kMaxTitleInReport).c_str()),
           Interp_DescribeLocation());
}

// Slots whose new file a slot writer could not make, reported then: the
// frame-end write of the same slot fails for the same reason and is not told
// of again. Emptied by every flush.
std::set<std::string> g_ToldAtCreate;

// Marks a slot operation under way for its whole run: a flush made inside it
// (by a report) leaves the cache as it is, since the operation may hold one of
// its snapshots; the operation keeps the cache in bounds when it ends.
class BusyScope {
public:
    explicit BusyScope(int& count) : count_(count) { ++count_; }
    ~BusyScope() { --count_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& count_;
};

void ReleaseImage() {
    g_SaveBuffer.clear();
    g_SaveBuffer.shrink_to_fit();
    g_SavePos = 0;
    g_SaveSize = 0;
}

enum LoadVerdict {
    LOAD_OK,
    LOAD_SHORT,            // too short to judge: fails without a report
    LOAD_BAD_MARKER,       // first or last byte of the body is not 25
    LOAD_BAD_SECTIONS,     // a section overran or was damaged, or too much follows it
    LOAD_REFUSED,          // another game's save or a newer format (renamed by CheckTitle)
    LOAD_CHECK_MISMATCH,   // the check byte does not match the body
    LOAD_NO_VARIABLE_DB,   // applying a save made from slot variables alone
    LOAD_TOO_LARGE,        // would build more than a load may: the player's bound, not damage
};

uint8_t SumRange(const std::vector<uint8_t>& image, size_t start, size_t end) {
    unsigned sum = 0;
    for (size_t i = start; i < end; ++i) sum += image[i];
    return static_cast<uint8_t>(sum);
}

}  // namespace

std::string Save_SlotName(int slot, const std::string& prefix) {
    std::string name = prefix;
    if (slot != 0) {
        char number[24];
        std::snprintf(number, sizeof number, "%.2i.sav", slot);
        name += number;
    }
    if (name.size() > SAVE_MAX_NAME_BYTES || !Path_IsSafeRelative(name, 1)) return {};
    return name;
}

std::string Save_BaseFolder() {
    // No write folder: empty, which the safe writer refuses as a base.
    if (Plat_HasNoWriteFolder()) return {};
    const std::string writeDir = Plat_WriteDir();
    return WithSlash(writeDir.empty() ? g_BaseDir : writeDir);
}

std::string Save_RenameAside(const std::string& path, const std::string& ending) {
    std::string target = path + ending;
    std::string name;
    const bool below = BelowSaveFolder(path, &name);
    for (int attempt = 0; attempt < kRenameTries; ++attempt) {
        // Below the save folder no link on the way is followed.
        if (below ? SafeFile_RenameNoReplace(Save_BaseFolder(), name, target.substr(Save_BaseFolder().size())) == SAFE_OK
                  : File_RenameNoReplace(path, target))
            return target;
        // Only a name clash is worth another name; anything else fails alike.
        std::error_code ec;
        if (!fs::exists(Path_ResolveCase(target), ec)) return {};
        target += 'x';
    }
    return {};
}

bool Save_RefusedInPlace(const std::string& path) { return g_RefusedInPlace.count(path) != 0; }

void Save_ForgetRefusedInPlace() { g_RefusedInPlace.clear(); }

std::string Game_SaveManager::SetAside(const std::string& ending, std::string* leftLine) {
    if (currentIsOwn_) {
        std::string renamed = Save_RenameAside(currentFile, ending);
        if (!renamed.empty()) return renamed;
        *leftLine = Fmt_Format(Msg_Translate("ファイル名を変更できなかったため、そのままにしました：%s"),
                               CutUtf8(currentFoundAt_, kMaxTitleInReport).c_str());
    } else {
        // A file the game ships (in its root or an archive) is not the
        // player's to rename: the game's folder may not even be writable.
        *leftLine = Fmt_Format(Msg_Translate("ゲームの書き込み先の外にあるファイルのため、名前を変えずにそのままにしました：%s"),
                               CutUtf8(currentFoundAt_, kMaxTitleInReport).c_str());
    }
    g_RefusedInPlace[currentFile] = ending;
    return {};
}

void Game_SaveManager::Clear() {
    snapshots.clear();
    cached.clear();
    missing.clear();
    charged.clear();
    lastUse.clear();
}

namespace {
int64_t g_SlotCacheBudgetOverride = 0;
}  // namespace

int64_t Save_SlotCacheBudget() {
    return g_SlotCacheBudgetOverride > 0 ? g_SlotCacheBudgetOverride : int64_t{256} << 20;
}

void Save_SetSlotCacheBudget(int64_t bytes) { g_SlotCacheBudgetOverride = bytes > 0 ? bytes : 0; }

namespace {
int64_t g_MaxFileBytesOverride = 0;
}  // namespace

int64_t Save_MaxFileBytes() { return g_MaxFileBytesOverride > 0 ? g_MaxFileBytesOverride : SAVE_MAX_FILE_BYTES; }

void Save_SetMaxFileBytes(int64_t bytes) { g_MaxFileBytesOverride = bytes > 0 ? bytes : 0; }

int64_t Game_SaveManager::CachedBytes() const {
    int64_t total = 0;
    for (const auto& [path, bytes] : charged) total += bytes;
    return total;
}

void Game_SaveManager::TrimCache(const std::string& keep) {
    int64_t total = CachedBytes();
    while (total > Save_SlotCacheBudget()) {
        const std::string* oldest = nullptr;
        uint64_t when = UINT64_MAX;
        for (const auto& [path, bytes] : charged) {
            if (path == keep) continue;
            if (auto p = pending.find(path); p != pending.end() && p->second == 1) continue;
            const auto use = lastUse.find(path);
            const uint64_t at = use == lastUse.end() ? 0 : use->second;
            if (at < when) {
                when = at;
                oldest = &path;
            }
        }
        if (oldest == nullptr) return;
        const std::string path = *oldest;
        total -= charged[path];
        charged.erase(path);
        lastUse.erase(path);
        cached.erase(path);
        snapshots.erase(path);
    }
}

void Game_SaveManager::TrimWhenIdle() {
    if (busy_ == 0) TrimCache({});
}

void Game_SaveManager::KeepCacheBounded(const std::string& keep) {
    TrimCache(keep);
    if (CachedBytes() <= Save_SlotCacheBudget()) return;
    // Slots written in one frame wait for its end. When others than this one
    // wait and keep the cache past its budget, they are written now, so that
    // they may go from memory as any other (a slot written many times in a
    // frame is still written once).
    bool others = false;
    for (const auto& [path, state] : pending) others = others || (state == 1 && path != keep);
    if (!others) return;
    Save_FlushPending();
    TrimCache(keep);
}

bool Game_SaveManager::SaveSlot(int slot, const std::string& prefix) {
    if (g_ReplayPlayback) return true;
    const std::string name = Save_SlotName(slot, prefix);
    if (name.empty()) {
        if (g_TestPlay)
            Report(true, Msg_Translate("[セーブ処理] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                   Msg_Translate("ゲームフォルダ外部にはファイル出力できません。"), Interp_DescribeLocation());
        return false;
    }
    const std::string path = Save_BaseFolder() + name;
    bool written = false;
    {
        const BusyScope busy(busy_);
        Game_SaveSnapshot& snapshot = snapshots[path];
        snapshot.variables = g_Variables;
        snapshot.screen = g_Screen;
        snapshot.map = g_Map;
        snapshot.player = g_Player;
        Picture_SettleMovies();
        snapshot.pictures = g_Pictures;
        snapshot.variableDB = g_VariableDB;
        snapshot.Relink();
        g_Screen.lastSaveSlot = slot;
        written = WriteFile(true, path, true);
    }
    // The copy of the game stays cached as a slot read does, within the same
    // budget: each save would otherwise keep a whole game in memory.
    TrimCache(path);
    return written;
}

bool Game_SaveManager::WriteFile(bool showMessages, const std::string& fileName, bool durableNow) {
    Game_SaveSnapshot& snapshot = snapshots[fileName];
    const auto cannotSave = [&] {
        if (showMessages) Report(false, CannotSaveTitle(), FailedWriteLine(fileName), Interp_DescribeLocation());
        return false;
    };

    ForgetWhy();
    std::vector<uint8_t> image;
    int64_t imageBytes = 0;
    const SaveBuildResult built = Save_BuildImage(snapshot, Now(), image, &imageBytes);
    // The game copied into the snapshot, measured, written and scrambled: a
    // script's saves in a loop are held by the bytes each one makes.
    ScriptWork_Charge(static_cast<uint64_t>(std::max<int64_t>(imageBytes, 0)) * FILE_WORK_SAVE_BUILD_UNITS_PER_BYTE);
    if (built != SAVE_BUILD_OK && built != SAVE_BUILD_TOO_LARGE) return cannotSave();
    // A written snapshot is charged its image: what its texts and tables
    // take, near enough, as a read one is charged what it built.
    charged[fileName] = imageBytes;
    lastUse[fileName] = ++useCount_;
    // A save the loader would not read is no save: refused before the old
    // file is touched.
    if (built == SAVE_BUILD_TOO_LARGE) {
        g_SavePos = 0;
        g_LastImageTooLarge = true;
        g_LastImageTooManyRecords = imageBytes <= Save_MaxFileBytes();
        return cannotSave();
    }

    const int64_t free = Plat_FreeDiskBytes(Save_BaseFolder());
    if (free >= 0 && free < static_cast<int64_t>(image.size()) - kMaxSlackBytes) {
        image = {};
        if (showMessages)
            Report(true, Msg_Translate("セーブ処理エラー：ハードディスク容量が足りませんでした"),
                   Msg_Translate("不要なデータを削除して、ファイル容量を増やしてください"), Interp_DescribeLocation());
        return false;
    }

    const bool written = WriteSaveBytes(fileName, image.data(), image.size(), durableNow);
    image = {};
    g_SavePos = 0;
    TellSetAside();
    if (!written) return cannotSave();
    // The slot now has a file of the write folder's own, read in place of any
    // refused one that stayed where it lay.
    g_RefusedInPlace.erase(fileName);
    cached[fileName] = true;
    missing[fileName] = false;
    pending[fileName] = 0;
    return true;
}

bool Game_SaveManager::CheckTitle() {
    const std::string title = Save_ReadText(2);
    if (g_SaveOverrun) return false;
    const int16_t version = Save_ReadShort();
    if (g_SaveOverrun) return false;
    g_SaveVersion = version;
    const std::string& ours = g_GameData.Text(TXT_TITLE);
    const bool otherGame = title != ours;
    if (!otherGame && version <= SAVE_FORMAT_VERSION) return true;

    std::string left;
    const std::string renamed = SetAside(".anotherGame", &left);
    const std::string shownTitle = CutUtf8(title, kMaxTitleInReport);
    deferred_.due = true;
    deferred_.line1 = Msg_Translate("【セーブエラー】");
    if (!renamed.empty()) {
        deferred_.line2 =
            otherGame ? Fmt_Format(Msg_Translate("異なるゲーム「%s」のセーブデータをロードしようとしました。セーブファイル名を変更します"),
                                   shownTitle.c_str())
                      : std::string(Msg_Translate("新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。"));
        deferred_.line3 = Fmt_Format(Msg_Translate("ファイル 「%s」 を削除して下さい"), CutUtf8(renamed, kMaxTitleInReport).c_str());
    } else {
        // Nothing was renamed, so the report does not say it was.
        deferred_.line2 =
            otherGame ? Fmt_Format(Msg_Translate("異なるゲーム「%s」のセーブデータをロードしようとしました。"), shownTitle.c_str())
                      : std::string(Msg_Translate("新しい実行ファイルで生成されたセーブデータをロードしようとしました。"));
        deferred_.line3 = std::move(left);
    }
    return false;
}

namespace {

// Reads and judges the whole image into the snapshot (never the running
// game). On LOAD_OK the stream still holds the plain image, and *bodyStart is
// the position behind the version.
LoadVerdict JudgeImage(Game_SaveManager& manager, std::vector<uint8_t> image, Game_SaveSnapshot& snapshot,
                       bool applying, int64_t* bodyStart) {
    if (image.size() <= static_cast<size_t>(SAVE_HEADER_SIZE)) return LOAD_SHORT;
    // Descrambled and read whole into the snapshot: a script's slot reads
    // that miss the cache are held by the bytes each one reads.
    ScriptWork_ChargeBytes(image.size(), FILE_WORK_SAVE_READ_BYTES_PER_UNIT);
    const uint8_t seeds[3] = {image[0], image[3], image[9]};
    const uint8_t check = image[2];
    DataFile_Descramble(image, SAVE_HEADER_SIZE, image.size(), 3, seeds, DESCRAMBLE_NONE, nullptr,
                        manager.currentFile);
    g_SaveStringsUtf8 = image[6] == 'U' ? 1 : 0;
    Save_BeginRead(std::move(image));
    g_SavePos = SAVE_HEADER_SIZE;

    if (Save_ReadByte() != SAVE_BODY_MARKER) return LOAD_BAD_MARKER;
    if (!manager.CheckTitle()) return g_SaveOverrun ? LOAD_SHORT : LOAD_REFUSED;
    *bodyStart = g_SavePos;
    // Reports made from here on (in any mode) name no script position.
    g_CurrentInterpreter = nullptr;
    try {
        snapshot.ReadBody(false);
    } catch (const std::bad_alloc&) {
        // The readers charge what they build to the stream's memory budget;
        // should the system still run short, that is no fault of the file.
        g_SaveOverrun = 1;
        Save_NoteOverBudget();
    }
    // Refused by what a load may build, the file is not damaged: the player
    // wrote no such save (the writer holds it to the same charges), so it is
    // one made elsewhere or by a player of other bounds.
    if (g_SaveOverrun && Save_OverBudget()) return LOAD_TOO_LARGE;
    if (g_SaveOverrun || Save_BytesLeft() > kMaxSlackBytes) return LOAD_BAD_SECTIONS;
    const uint8_t endMarker = Save_ReadByte();
    if (g_SaveOverrun) return LOAD_SHORT;
    if (endMarker != SAVE_BODY_MARKER) return LOAD_BAD_MARKER;
    if ((seeds[0] || seeds[1] || seeds[2]) &&
        SumRange(g_SaveBuffer, SAVE_HEADER_SIZE, static_cast<size_t>(g_SavePos)) != check)
        return LOAD_CHECK_MISMATCH;
    if (applying && snapshot.variableDB.tables.empty()) return LOAD_NO_VARIABLE_DB;
    return LOAD_OK;
}

}  // namespace

void Game_SaveManager::ReportTooLarge() {
    Report(true, Msg_Translate("セーブデータが大きすぎるため読み込めませんでした"),
           Fmt_Format(Msg_Translate("ファイルはそのままにしました：%s"), CutUtf8(currentFoundAt_, kMaxTitleInReport).c_str()),
           "");
}

void Game_SaveManager::ReportDamaged(const std::string& line2) {
    std::string left;
    if (!SetAside(".broken", &left).empty())
        Report(true, Msg_Translate("セーブデータが破損しています、.brokenファイルに置き換えました"), line2, "");
    else
        Report(true, Msg_Translate("セーブデータが破損しています。"), left, "");
}

bool Game_SaveManager::LoadSlot(int slot, bool apply, bool replayOnly, const std::string& prefix) {
    if (slot < 0) return false;
    const std::string name = Save_SlotName(slot, prefix);
    if (name.empty()) return false;
    const std::string path = Save_BaseFolder() + name;
    if (!apply && !replayOnly) {
        if (auto it = cached.find(path); it != cached.end() && it->second) {
            lastUse[path] = ++useCount_;
            return true;
        }
        if (auto it = missing.find(path); it != missing.end() && it->second) return false;
    }
    currentFile = path;
    g_SaveOverrun = 0;
    deferred_ = DeferredReport();

    // The write folder's save, else one the game shipped, loose in its root
    // or in an archive that stands for a folder of the root; never one below
    // the data folder, which holds the game's data, not its saves. A data
    // folder played on its own is its own root: its saves come from the
    // write folder alone. Loose files never through a link, never a FIFO.
    SafeFileInfo info;
    currentIsOwn_ = SafeFile_Stat(Save_BaseFolder(), name, &info) == SAFE_OK && info.isFile;
    currentFoundAt_ = currentIsOwn_ ? path : WithSlash(g_BaseDir) + name;
    std::vector<uint8_t> image;
    // A refused file that stayed where it lies was told of once: its slot is
    // empty until the game saves into it.
    const bool rootIsDataFolder = g_DataDirName.empty();
    const uint64_t maxBytes = static_cast<uint64_t>(Save_MaxFileBytes());
    const SafeFileError read = Save_RefusedInPlace(path) ? SAFE_NOT_FOUND
                               : rootIsDataFolder       ? SafeFile_Read(Save_BaseFolder(), name, image, maxBytes)
                                                        : GameFiles_ReadRootFile(name, image, maxBytes);
    if (read == SAFE_TOO_LARGE) {
        // Larger than a save may be: no save of this player, and no damage
        // either. Told once and left as it is; the slot reads as empty.
        missing[path] = true;
        g_RefusedInPlace[path] = kTooLargeEnding;
        ReportTooLarge();
        return false;
    }
    if (read != SAFE_OK) {
        missing[path] = true;
        return false;
    }
    missing[path] = false;

    // The path's snapshot starts fresh; it no longer holds what any file holds
    // until the read below is accepted.
    Game_SaveSnapshot& snapshot = snapshots[path];
    snapshot = Game_SaveSnapshot();
    snapshot.Relink();
    cached.erase(path);
    charged.erase(path);

    // The whole file is read and judged in the snapshot first: the running
    // game is replaced only by a save that has passed every check.
    int64_t bodyStart = 0;
    const LoadVerdict verdict = JudgeImage(*this, std::move(image), snapshot, apply, &bodyStart);

    if (verdict == LOAD_OK && apply) {
        // The judged copy goes before the running game is built again, so a
        // load never holds the save's records twice.
        snapshot = Game_SaveSnapshot();
        snapshot.Relink();
        g_SavePos = bodyStart;
        g_SaveOverrun = 0;
        Save_ResetMemoryBudget();  // the second pass builds the same again
        g_CurrentInterpreter = nullptr;
        snapshot.ReadBody(true);
        const bool read = !g_SaveOverrun;
        ReleaseImage();
        if (!read) {
            // The same bytes passed above; only a reader that depends on the
            // live game can get here.
            ReportDamaged(path);
            return false;
        }
        g_Screen.lastSaveSlot = slot;
        Clear();
        return true;
    }
    if (verdict == LOAD_OK) {
        // What the readers charged for the records they built, and the
        // texts, which take what the file holds of them at most.
        charged[path] = Save_MemoryCharged() + g_SaveSize;
        lastUse[path] = ++useCount_;
        ReleaseImage();
        snapshot.Relink();
        snapshot.screen.loadSucceeded = 1;
        cached[path] = true;
        TrimCache(path);
        if (replayOnly) {
            g_Replay = snapshot.replay;
            g_ReplayPlayback = 1;
            g_ReplayStop = 0;
            g_System.sceneState = SCENE_RESTART;
        }
        return true;
    }

    // Refused: the stream is released before any report, since a report may
    // write pending slots through it.
    ReleaseImage();
    snapshot = Game_SaveSnapshot();
    snapshot.Relink();
    switch (verdict) {
    case LOAD_BAD_MARKER:
        ReportDamaged("");
        break;
    case LOAD_BAD_SECTIONS:
        ReportDamaged(path);
        break;
    case LOAD_CHECK_MISMATCH: {
        // Set aside and told, like any damaged data file, but the game goes on.
        std::string left;
        if (!SetAside(".broken", &left).empty())
            Report(true,
                   Fmt_Format(Msg_Translate("ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"),
                              path.c_str()),
                   "", "");
        else
            Report(true,
                   Fmt_Format(Msg_Translate("ファイル %s が改竄されたか、破損している可能性があります。"),
                              currentFoundAt_.c_str()),
                   left, "");
        break;
    }
    case LOAD_REFUSED:
        if (deferred_.due) {
            DeferredReport d = std::move(deferred_);
            deferred_ = DeferredReport();
            Report(true, std::move(d.line1), std::move(d.line2), std::move(d.line3));
        }
        break;
    case LOAD_TOO_LARGE:
        g_RefusedInPlace[currentFile] = kTooLargeEnding;
        ReportTooLarge();
        break;
    case LOAD_NO_VARIABLE_DB:
        g_System.sceneState = SCENE_RUNNING;
        g_System.titleReentry = 0;
        Report(true, Msg_Translate("マップならびに可変DB情報が保存されていないセーブデータをロードしました、ゲームを終了します"),
               Interp_DescribeLocation(), "");
        g_System.sceneState = SCENE_EXIT;
        if (g_SaveGameHooks.shutdown) g_SaveGameHooks.shutdown();
        break;
    default:
        break;
    }
    return false;
}

namespace {

// Codes that name the running script's own self variables: a slot has no
// running script, so they are refused. The string readers and writers pass
// the map event's range on to the store.
constexpr int32_t kMapSelfFirst = 1100000, kMapSelfLast = 1199999;
constexpr int32_t kCommonSelfFirst = 1600000, kCommonSelfLast = 1699999;

bool InRange(int32_t code, int32_t first, int32_t last) { return code >= first && code <= last; }

}  // namespace

int32_t Game_SaveManager::ReadSlotInt(int slot, int32_t code, const std::string& prefix) {
    if (slot < 0) return 0;
    if (InRange(code, kMapSelfFirst, kMapSelfLast) || InRange(code, kCommonSelfFirst, kCommonSelfLast)) return 0;
    const BusyScope busy(busy_);
    if (!LoadSlot(slot, false, false, prefix)) return 0;
    Game_SaveSnapshot& snapshot = snapshots[Save_BaseFolder() + Save_SlotName(slot, prefix)];
    return snapshot.variables.ReadInt(code, &snapshot.variableDB);
}

std::string Game_SaveManager::ReadSlotString(int slot, int32_t code, const std::string& prefix) {
    if (slot < 0) return Msg_Translate("ERROR -1番目以下のデータを読みに行っています");
    if (InRange(code, kCommonSelfFirst, kCommonSelfLast)) return {};
    const BusyScope busy(busy_);
    if (!LoadSlot(slot, false, false, prefix)) return {};
    Game_SaveSnapshot& snapshot = snapshots[Save_BaseFolder() + Save_SlotName(slot, prefix)];
    return snapshot.variables.ReadString(code, &snapshot.variableDB);
}

Game_SaveSnapshot* Game_SaveManager::SnapshotForWrite(int slot, const std::string& prefix, std::string* path) {
    const std::string name = Save_SlotName(slot, prefix);
    if (name.empty()) return nullptr;
    LoadSlot(slot, false, false, prefix);
    *path = Save_BaseFolder() + name;
    Game_SaveSnapshot& snapshot = snapshots[*path];
    if (auto it = cached.find(*path); it == cached.end() || !it->second) {
        // A fresh game for the slot; its recording stays as it was.
        Game_Replay replay = std::move(snapshot.replay);
        snapshot = Game_SaveSnapshot();
        snapshot.replay = std::move(replay);
        snapshot.Relink();
        charged.erase(*path);
        static const uint8_t kNothing = 0;
        const bool made = WriteSaveBytes(*path, &kNothing, 0, false);
        TellSetAside();
        if (!made) {
            g_ToldAtCreate.insert(*path);
            Report(false, CannotSaveTitle(), FailedWriteLine(*path), Interp_DescribeLocation());
        }
    }
    return &snapshot;
}

void Game_SaveManager::WriteSlotInt(int slot, int32_t code, int32_t value, const std::string& prefix) {
    if (slot < 0) return;
    if (InRange(code, kMapSelfFirst, kMapSelfLast) || InRange(code, kCommonSelfFirst, kCommonSelfLast)) return;
    std::string path;
    {
        const BusyScope busy(busy_);
        Game_SaveSnapshot* snapshot = SnapshotForWrite(slot, prefix, &path);
        if (!snapshot) return;
        snapshot->variables.WriteInt(code, value, &snapshot->variableDB);
        MarkWritten(path, Save_HeapBytes(sizeof(int32_t)));
    }
    KeepCacheBounded(path);
}

void Game_SaveManager::WriteSlotString(int slot, int32_t code, const std::string& value, const std::string& prefix) {
    if (slot < 0) return;
    if (InRange(code, kCommonSelfFirst, kCommonSelfLast)) return;
    std::string path;
    {
        const BusyScope busy(busy_);
        Game_SaveSnapshot* snapshot = SnapshotForWrite(slot, prefix, &path);
        if (!snapshot) return;
        snapshot->variables.WriteString(code, &snapshot->variableDB, value);
        MarkWritten(path, Save_HeapBytes(static_cast<int64_t>(value.size())));
    }
    KeepCacheBounded(path);
}

void Game_SaveManager::MarkWritten(const std::string& path, int64_t growth) {
    pending[path] = 1;
    missing[path] = false;
    cached[path] = true;
    // Until the flush measures its image, the slot is charged what was
    // written into it (a text that replaces another counts whole: the bound
    // errs on the safe side).
    charged[path] += growth;
    lastUse[path] = ++useCount_;
}

void Save_FlushPending() {
    ++g_SaveFlushCount;
    if (g_SaveManager.pending.empty()) return;
    const std::map<std::string, int> due = std::move(g_SaveManager.pending);
    g_SaveManager.pending.clear();
    const std::set<std::string> told = std::move(g_ToldAtCreate);
    g_ToldAtCreate.clear();
    std::string title, firstFailed;
    int failed = 0;
    for (const auto& [path, state] : due) {
        if (state != 1 || g_SaveManager.WriteFile(false, path) || told.count(path) != 0) continue;
        // The first failure's reason, as a save's report gives it.
        if (failed++ == 0) {
            title = CannotSaveTitle();
            firstFailed = FailedWriteLine(path);
        }
    }
    g_SaveManager.pending.clear();
    // What was written may now go from memory as any slot read.
    g_SaveManager.TrimWhenIdle();
    // Told once, without asking for another flush: the changes now live only
    // in the cached snapshots, and the player should know before quitting.
    if (failed > 0)
        Report(false, title, failed == 1 ? firstFailed : Fmt_Format("%s (+%d)", firstFailed.c_str(), failed - 1), "");
}
