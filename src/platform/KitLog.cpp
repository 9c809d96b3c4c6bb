/*
 * Keeps the log's settings behind one mutex and writes each message straight to the file. The
 * first enabled write of a run, or the first after a new path is set, replaces the file, and later
 * writes append to it. Each write is then reported to the player-files accounting, either as a
 * fresh file or as the bytes appended.
 */
#include "platform/KitLog.h"

#include <mutex>

#include "platform/PlatOs.h"
#include "platform/PlatProcess.h"
#include "platform/PlayersFiles.h"
#include "platform/TextFile.h"

namespace {

struct KitLogState {
    std::mutex mutex;
    bool enabled = false;
    bool started = false;  // the file was emptied in this run
    std::string path;
};

KitLogState& KL() {
    static KitLogState s;
    return s;
}

}  // namespace

int KitLog_SetEnabled(int on) {
    std::lock_guard<std::mutex> lock(KL().mutex);
    KL().enabled = on != 0;
    return 0;
}

int KitLog_IsEnabled() {
    std::lock_guard<std::mutex> lock(KL().mutex);
    return KL().enabled ? 1 : 0;
}

void KitLog_SetPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(KL().mutex);
    KL().path = path;
    KL().started = false;
}

std::string KitLog_GetPath() {
    std::lock_guard<std::mutex> lock(KL().mutex);
    // The game's write folder; never beside the program.
    if (KL().path.empty()) KL().path = Plat_WritePath("", "Log.txt");
    return KL().path;
}

int KitLog_Write(const std::string& text) {
    // The path is fetched before the lock is taken because KitLog_GetPath locks the same
    // std::mutex, which cannot be locked twice by one thread.
    const std::string path = KitLog_GetPath();
    std::lock_guard<std::mutex> lock(KL().mutex);
    if (!KL().enabled) return 0;
    const bool append = KL().started;
    // started is set before the write, so even a failed first write makes the next one append.
    KL().started = true;
    if (!Txt_WriteCrLf(path, text, append)) return -1;
    // The player's own file: it never counts against the folder's cap.
    if (append)
        PlayersFiles_Appended(path, Txt_ToCrLf(text).size());
    else
        PlayersFiles_Wrote(path);
    return 0;
}
