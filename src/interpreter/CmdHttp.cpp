// Command 260: an event script downloads a file or a text over HTTP, or sends
// a form by POST. The command prepares the address, the local folder and the
// body and hands one request to the network transfer; the result arrives in a
// variable later, and the script may wait for it.
#include "interpreter/CmdHttp.h"

#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "data/PathSafety.h"
#include "data/TextEncoding.h"
#include "data/TextUtil.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "net/HttpTransfer.h"
#include "shell/ErrorReporter.h"
#include "text/EncodedText.h"

namespace {

constexpr int kCommonSelfFirst = 1600000;
constexpr int kCommonSelfLast = 1699999;
constexpr int kCommonSelfBase = 15000000;
constexpr int32_t kNoRequest = -4;

// Option bits of the fourth integer.
constexpr int32_t kUtf8Address = 1 << 1;
constexpr int32_t kEncodeQuery = 1 << 2;
constexpr int32_t kPost = 1 << 4;
constexpr int32_t kUtf8Body = 1 << 5;
constexpr int32_t kEncodeBody = 1 << 6;
constexpr int32_t kUtf8Response = 1 << 8;

bool StartTransfer(Game_Interpreter& in) {
    const EventCommand& cmd = *in.currentCommand;
    auto expand = [&](const std::string& text) {
        return Cmd_ExpandCodes(text, in.eventId, in.commonEventId, in.mapId, 1);
    };
    std::string address = expand(in.StringArg(0));
    const std::string folder = Text_RestoreCodes(expand(in.StringArg(1)));
    const int32_t flags = in.Arg(1);
    Game_Interpreter* waiter = (flags & 2) ? &in : nullptr;

    int32_t result = in.Arg(2);
    if (result >= kCommonSelfFirst && result <= kCommonSelfLast)
        result = static_cast<int32_t>(std::clamp<int64_t>(
            result % 100 + int64_t{in.commonEventId} * 100 + kCommonSelfBase, INT32_MIN, INT32_MAX));

    const bool hasOptions = cmd.intArgs.size() >= 4;
    const int32_t options = hasOptions ? in.Arg(3) : 0;
    const bool utf8Game = g_GameData.stringsUtf8 != 0;
    const char* locale = Text_DataLocale();
    if (!(hasOptions && (options & kUtf8Address) && utf8Game)) address = Text_Utf8ToCodePage(address, locale);
    const bool convertResponse = !(hasOptions && (options & kUtf8Response) && utf8Game);

    bool post = false;
    std::string body;
    if (hasOptions) {
        if (options & kEncodeQuery) {
            const size_t q = address.find('?');
            if (q != std::string::npos) address = address.substr(0, q + 1) + Text_UrlEncode(address.substr(q + 1));
        }
        if ((options & kPost) && cmd.stringArgs.size() >= 3) {
            post = true;
            body = Text_RestoreCodes(expand(in.StringArg(2)));
            if (!((options & kUtf8Body) && utf8Game)) body = Text_Utf8ToCodePage(body, locale);
            if (options & kEncodeBody) body = Text_UrlEncode(body);
        }
    }
    if (result == kNoRequest) return true;

    // An empty folder is the program folder itself (a memory-only request
    // names none); any other folder must stay inside the game folder.
    if (!folder.empty() && !Path_IsSafeRelative(folder, 1)) {
        Err_Report(true, Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                   folder, Interp_DescribeLocation());
        return true;
    }
    if (!g_HttpTransfer.Net_StartRequest(address, folder, (flags & 1) != 0, result, waiter, post, body,
                                         convertResponse))
        Err_Report(true, Msg_Translate("前のインターネット接続が未終了です、以下のURLに接続できませんでした"),
                   in.StringArg(0), "");
    return true;
}

}  // namespace

void Interp_RegisterHttpCommands() { Interp_RegisterCommand(260, StartTransfer, CMD_RESULT); }
