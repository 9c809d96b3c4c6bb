/*
 * Keeps one process-wide account of the bytes written to the game folder and refuses a write that
 * would pass either of two bounds: a quota for the run and an optional cap for the whole folder.
 * WriteQuota_Start sets both bounds and the folder's measured size, and WriteQuota_CarryRun adds
 * what the runs before a restart wrote. Each write then prices itself with WriteQuota_Cost,
 * reserves that amount with WriteQuota_Take and hands it back with WriteQuota_Give if the write
 * does not go ahead. Sizes are rounded up to whole blocks, and each access to the shared state
 * holds its mutex.
 */
#include "data/WriteQuota.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

struct QuotaState {
    std::mutex lock;
    uint64_t runBytes = WRITE_QUOTA_DEFAULT_BYTES;
    // 0 means there is no folder cap; WriteQuota_Take and WriteQuota_RefusedText both test for it.
    uint64_t folderCap = 0;
    uint64_t folderAtStart = 0;
    int64_t added = 0;  // what this run added, net
    // Bytes the runs before a restart wrote, against the run's quota only
    // (the folder was measured with them in it).
    int64_t carried = 0;
};

QuotaState& State() {
    static QuotaState state;
    return state;
}

// Rounds up to whole blocks with at least one block, so an empty file, a folder or a link still
// costs one block, and one byte past a block costs two.
uint64_t Blocks(uint64_t size) {
    const uint64_t blocks = size / WRITE_QUOTA_BLOCK + (size % WRITE_QUOTA_BLOCK != 0 ? 1 : 0);
    return (blocks == 0 ? 1 : blocks) * WRITE_QUOTA_BLOCK;
}

// Caps values at a quarter of INT64_MAX, so adding a few clamped values together cannot overflow
// int64.
int64_t Clamp(uint64_t v) { return v > static_cast<uint64_t>(INT64_MAX / 4) ? INT64_MAX / 4 : static_cast<int64_t>(v); }

}  // namespace

void WriteQuota_Start(uint64_t runBytes, uint64_t folderCap, uint64_t folderAtStart) {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.runBytes = runBytes;
    s.folderCap = folderCap;
    s.folderAtStart = folderAtStart;
    s.added = 0;
    s.carried = 0;
}

void WriteQuota_CarryRun(uint64_t written) {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    // Keeps the largest figure reported and never sums calls. It also never goes past the run
    // quota, so a restart can leave at most a full run already spent.
    s.carried = std::max(s.carried, std::min(Clamp(written), Clamp(s.runBytes)));
}

uint64_t WriteQuota_RunWritten() {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    // A net negative total, from files that shrank or were replaced by smaller ones, reads as 0.
    return static_cast<uint64_t>(std::max<int64_t>(s.carried + s.added, 0));
}

uint64_t WriteQuota_MeasureFolder(const std::string& folder, uint64_t stopAt,
                                  const std::function<uint64_t(const std::string&, uint64_t)>& playersOwn) {
    uint64_t total = 0;
    std::error_code ec;
    // The iterator never descends through a link to a folder.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && total <= stopAt; it.increment(ec)) {
        std::error_code sec;
        // symlink_status reports a link as a link, so it is charged one block and not the size of
        // its target.
        const fs::file_status st = it->symlink_status(sec);
        uint64_t size = 0;
        bool file = false;
        if (!sec && fs::is_regular_file(st)) {
            const uintmax_t n = it->file_size(sec);
            file = !sec;
            if (file) size = n;
        }
        // Only a plain file at the top: a folder of any name is a game's,
        // and counted with everything in it.
        const uint64_t own = playersOwn && file && it.depth() == 0 ? playersOwn(it->path().filename().string(), size) : 0;
        // A file wholly the player's costs nothing; a file partly theirs is charged only for the
        // rest.
        if (own >= size && own > 0) continue;
        total += Blocks(size - own);
    }
    return total;
}

int64_t WriteQuota_FileBytes(uint64_t size) { return Clamp(Blocks(size)); }

int64_t WriteQuota_Cost(const std::string& base, const std::string& name, uint64_t size) {
    SafeFileInfo info;
    // Overwriting an existing file costs only the change in blocks, which is negative when the
    // file shrinks.
    if (!base.empty() && SafeFile_Stat(base, name, &info) == SAFE_OK && info.isFile)
        return WriteQuota_FileBytes(size) - WriteQuota_FileBytes(info.size);
    uint64_t folders = 0;
    // Otherwise each '/' in the name counts as a folder that may have to be made, at one block
    // apiece: "a/b/c.txt" adds two blocks to its own cost.
    for (char c : name) folders += c == '/' ? 1 : 0;
    return WriteQuota_FileBytes(size) + Clamp(folders * WRITE_QUOTA_BLOCK);
}

bool WriteQuota_Take(int64_t cost) {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    // A cost of zero or less, a refund, is always booked. Only growth is checked: against carried
    // plus added for the run, and against the start size plus added for the folder.
    if (cost > 0) {
        const int64_t after = s.added + cost;
        if (s.carried + after > Clamp(s.runBytes)) return false;
        if (s.folderCap != 0 && Clamp(s.folderAtStart) + after > Clamp(s.folderCap)) return false;
    }
    s.added += cost;
    return true;
}

void WriteQuota_Give(int64_t cost) {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    // Give undoes Take without any check; passing back the same cost restores the account exactly.
    s.added -= cost;
}

uint64_t WriteQuota_RunBytes() {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.runBytes;
}

uint64_t WriteQuota_FolderCap() {
    QuotaState& s = State();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.folderCap;
}

std::string WriteQuota_RefusedText() {
    QuotaState& s = State();
    uint64_t run = 0, cap = 0;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        // In MiB: the bounds are set in MiB and below 2^31 of them.
        run = s.runBytes >> 20;
        cap = s.folderCap >> 20;
    }
    if (cap == 0)
        return Fmt_Format(Msg_Translate("エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で%dMiBまで、VORN_WRITE_QUOTA_MBで変更できます）"),
                          static_cast<int>(run));
    return Fmt_Format(Msg_Translate("エラー：書き込みの上限を超えるため、ファイルを出力できませんでした（1回の起動で%dMiB、ゲームのフォルダ全体で%dMiBまで、VORN_WRITE_QUOTA_MBで変更できます）"),
                      static_cast<int>(run), static_cast<int>(cap));
}
