#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "platform/Format.h"
#include "platform/Headless.h"
#include "platform/MemoryCeiling.h"
#include "platform/PlatOs.h"
#include "platform/PlatProcess.h"
#include "shell/Shell.h"

namespace {

// The game met the player's memory ceiling: said in the interface's language,
// in a box where one can be shown (stderr gets the text either way).
void ReportMemoryCeiling(int64_t ceilingMiB, bool mayShowBox) {
    const std::string text =
        Fmt_Format(Msg_Translate("ゲームが必要とするメモリが、プレイヤーの上限（%dMiB）を超えました。ゲームを終了します。\r\n上限は環境変数 VORN_MEMORY_MB で上げられます。"),
                   static_cast<int>(ceilingMiB));
    if (mayShowBox) Plat_MessageBox(Msg_Translate("エラー"), text);
    else std::fprintf(stderr, "vorn-player: %s\n", text.c_str());
}

}  // namespace

// The player's entry: the arguments after the program name are the game's
// command line (kept whole, so a folder with blanks after -f stays one token);
// the shell starts the game, runs it and shuts down with its exit code.
int main(int argc, char** argv) {
    Plat_SetArgs(argc, argv);
    Plat_SetMemoryCeilingReport(ReportMemoryCeiling);
    Plat_StartProcess();
    // Nothing in the player reads frame hashes from memory: a headless run
    // hashes its frames only for a transcript file.
    Headless_SetFrameHashing(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Shell_Shutdown(Shell_Main(args));
}
