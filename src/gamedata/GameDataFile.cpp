#include "catalog/MessageCatalog.h"
#include "data/DataServices.h"
#include "gamedata/DataReader.h"
#include "gamedata/GameData.h"
#include "platform/Format.h"

// Game.dat through the file layer (a loose file or a member of a data archive).
int GameData::Load(const std::string& path, bool warnings) {
    if (!Data_LoadFile(path)) {
        if (warnings) {
            std::string text = Fmt_Format(Msg_Translate("基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。"
                                                        "\r\n\r\n・ファイルが存在しない。\r\n・暗号化ファイルとGame.exeのバージョンが異なる。"),
                                          path.c_str());
            // The last reason names the Windows program; here the data
            // archive that should hold the file is what cannot be read.
            if (const size_t last = text.rfind("\r\n"); last != std::string::npos)
                text = text.substr(0, last) + "\r\n- The data archive that holds it cannot be read.";
            Data_MessageBox(text, Msg_Translate("読み込みエラー"));
        }
        return 0;
    }
    std::vector<uint8_t> file = std::move(g_DataReader.MutableBuffer());
    Data_FreeBuffer();
    return LoadBytes(std::move(file), path, warnings);
}
