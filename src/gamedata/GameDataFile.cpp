#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "gamedata/DataReader.h"
#include "gamedata/GameData.h"
#include "platform/Format.h"

// Game.dat through the file layer (a loose file or a member of a data archive).
int GameData::Load(const std::string& path, bool warnings) {
    const DataLoadResult read = Data_LoadFile(path, DATA_MAX_GAMEDAT_BYTES);
    // A file no Game.dat can be is damaged: nothing of it was read.
    if (read == DATA_TOO_LARGE) return LoadBytes({}, path, warnings);
    if (read != DATA_LOADED) {
        if (warnings) {
            std::string text = Fmt_Format(Msg_Translate("基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。"
                                                        "\r\n\r\n・ファイルが存在しない。\r\n・暗号化ファイルとGame.exeのバージョンが異なる。"),
                                          path.c_str());
            // The last reason names the Windows program; here the data
            // archive that should hold the file is what cannot be read.
            if (const size_t last = text.rfind("\r\n"); last != std::string::npos)
                text = text.substr(0, last) + "\r\n" + Msg_Translate("・ファイルを収めたデータアーカイブが読み込めない。");
            Data_MessageBox(text, Msg_Translate("読み込みエラー"));
        }
        return 0;
    }
    std::vector<uint8_t> file = std::move(g_DataReader.MutableBuffer());
    Data_FreeBuffer();
    return LoadBytes(std::move(file), path, warnings);
}
