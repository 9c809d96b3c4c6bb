/*
 * Holds the input recording in g_Replay as parallel run and value lists. Record folds equal frames
 * into runs that FlushRun appends, and WriteSave and ReadSave carry the lists through the save
 * stream. Replay_PlayInput walks them from playPosition, using up one frame of a run per call, and
 * once g_ReplayStop is set it returns no buttons.
 */
#include "shell/Replay.h"

#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"
#include "shell/Random.h"

Game_Replay g_Replay(false);
int g_ReplayPlayback = 0;
int g_ReplayStop = 0;

Game_Replay::Game_Replay(bool withSeed) {
    if (withSeed) {
        runs.push_back(REPLAY_TAG_SEED);
        // Mode 1 returns the state without stepping it, so the seed entry holds the state the
        // recording starts from.
        values.push_back(static_cast<int32_t>(Rand_Generate(1)));
    }
}

void Game_Replay::Record(uint8_t buttons) {
    if (buttons == currentValue) {
        // A run that reaches 240 frames is stored whole, and counting restarts from zero for the
        // same byte: 241 equal frames leave an entry of 240 and a pending count of 1.
        if (++runCount >= REPLAY_MAX_RUN) {
            runs.push_back(REPLAY_MAX_RUN);
            values.push_back(buttons);
            runCount = 0;
        }
        return;
    }
    FlushRun();
    currentValue = buttons;
    runCount = 1;
}

void Game_Replay::FlushRun() {
    if (runCount != 0) {
        runs.push_back(static_cast<uint8_t>(runCount));
        values.push_back(currentValue);
    }
    currentValue = 0;
    runCount = 0;
}

void Game_Replay::WriteSave(bool present) const {
    Save_WriteByte(present ? 1 : 0);
    if (!present) return;
    Save_WriteInt(static_cast<int32_t>(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) {
        Save_WriteByte(runs[i]);
        // Bytes below 250 (runs, and 0 for a used-up run) carry a one-byte value; tags carry four
        // bytes.
        if (runs[i] < REPLAY_TAG_SEED)
            Save_WriteByte(static_cast<uint8_t>(values[i]));
        else
            Save_WriteInt(values[i]);
    }
}

bool Game_Replay::ReadSave() {
    uint8_t present = Save_ReadByte();
    if (g_SaveOverrun) return false;
    // Any flag other than 1 means no recording: success, with the record left unchanged.
    if (present != 1) return true;
    int32_t count = Save_ReadInt();
    // Every entry takes at least two bytes: refuse a count the block cannot hold
    // before reserving anything for it.
    if (g_SaveOverrun || count < 0 || static_cast<int64_t>(count) * 2 > Save_BytesLeft()) {
        g_SaveOverrun = 1;
        return false;
    }
    // The lists are filled in locals and moved in only at the end, so a stream that ends partway
    // leaves the current record as it was.
    std::vector<uint8_t> newRuns;
    std::vector<int32_t> newValues;
    newRuns.reserve(count);
    newValues.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t run = Save_ReadByte();
        int32_t value = run < REPLAY_TAG_SEED ? Save_ReadByte() : Save_ReadInt();
        if (g_SaveOverrun) return false;
        newRuns.push_back(run);
        newValues.push_back(value);
    }
    runs = std::move(newRuns);
    values = std::move(newValues);
    return true;
}

namespace {
bool g_ReplayReporting = false;

void ReportFromPlayback(const std::string& text) {
    g_ReplayReporting = true;
    Err_Report(true, text, "", "");
    g_ReplayReporting = false;
}
}  // namespace

void Replay_PlayInput(bool flags[8]) {
    for (int i = 0; i < 8; ++i) flags[i] = false;
    if (g_ReplayReporting || g_ReplayStop) return;
    Game_Replay& r = g_Replay;
    while (r.playPosition >= 0 && static_cast<size_t>(r.playPosition) < r.runs.size()) {
        const size_t pos = static_cast<size_t>(r.playPosition);
        const uint8_t run = r.runs[pos];
        // A check tag before position 10 is passed over like the other tags below.
        if (run == REPLAY_TAG_CHECK && pos >= 10) {
            const uint32_t saved = static_cast<uint32_t>(r.values[pos]);
            const uint32_t now = Rand_Generate(1);
            ++r.playPosition;
            if (saved != now)
                ReportFromPlayback(Fmt_Format(Msg_Translate("乱数シードが違います 保存=%d 現在=%d"),
                                              static_cast<int>(saved), static_cast<int>(now)));
            continue;
        }
        if (run == 0 || run >= REPLAY_TAG_SEED) {
            ++r.playPosition;
            continue;
        }
        const int32_t value = r.values[pos];
        if (value != 0)
            for (int i = 0; i < 8; ++i) flags[i] = (value >> i) & 1;
        // The run is used up in place: a run of 3 returns its byte on three calls, then reads 0
        // and is skipped.
        r.runs[pos] = static_cast<uint8_t>(run - 1);
        ++r.playedCount;
        return;
    }
    g_ReplayStop = 1;
    ++r.playedCount;
    ReportFromPlayback(Msg_Translate("リプレイデータが終了しました"));
}
