/*
 * Maps the Windows face a game names onto free font families, tried in order, each with a
 * fontconfig language hint. Many aliases share one fixed target list, and each FontAlias holds its
 * own copy of it. A lookup scans the table in order, folding ASCII case on both sides on every
 * call, so full-width and CJK names must match byte for byte. The table and the pointers into it
 * last for the whole run.
 */
#include "platform/font/FontAlias.h"

#include <array>

namespace {

// Gothic lists put the fixed-pitch IPAGothic first, and the P (proportional) lists put IPAPGothic
// first; each has the other as its next choice.
const std::vector<const char*> kJaGothic = {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP", "VL Gothic", "DejaVu Sans"};
const std::vector<const char*> kJaPGothic = {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "DejaVu Sans"};
// Mincho lists fall back to IPAGothic, a Japanese face, before DejaVu Serif, which comes last.
const std::vector<const char*> kJaMincho = {"IPAMincho", "IPAPMincho", "Noto Serif CJK JP", "IPAGothic",
                                            "DejaVu Serif"};
const std::vector<const char*> kJaPMincho = {"IPAPMincho", "IPAMincho", "Noto Serif CJK JP", "IPAGothic",
                                             "DejaVu Serif"};
const std::vector<const char*> kKo = {"Noto Sans CJK KR", "NanumGothic", "UnDotum", "DejaVu Sans"};
const std::vector<const char*> kKoSerif = {"Noto Serif CJK KR", "Noto Sans CJK KR", "NanumMyeongjo", "DejaVu Serif"};
const std::vector<const char*> kTc = {"Noto Sans CJK TC", "AR PL UMing TW", "DejaVu Sans"};
const std::vector<const char*> kTcSerif = {"Noto Serif CJK TC", "Noto Sans CJK TC", "AR PL UMing TW", "DejaVu Serif"};
const std::vector<const char*> kSc = {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "DejaVu Sans"};
const std::vector<const char*> kScSerif = {"Noto Serif CJK SC", "Noto Sans CJK SC", "AR PL UMing CN", "DejaVu Serif"};
// Latin lists: every target list ends in a DejaVu or Liberation family.
const std::vector<const char*> kSans = {"Liberation Sans", "DejaVu Sans"};
const std::vector<const char*> kSerif = {"Liberation Serif", "DejaVu Serif"};
const std::vector<const char*> kMono = {"Liberation Mono", "DejaVu Sans Mono"};
const std::vector<const char*> kUi = {"DejaVu Sans", "Liberation Sans"};

// The faces of the default-face lists and the ones games commonly name.
const std::array kAliases = {
    // Meiryo and Yu Gothic set Latin letters proportionally, as IPAPGothic does.
    FontAlias{"Meiryo", "ja", kJaPGothic},
    FontAlias{"メイリオ", "ja", kJaPGothic},
    FontAlias{"Meiryo UI", "ja", kJaPGothic},
    FontAlias{"MS UI Gothic", "ja", kJaPGothic},
    FontAlias{"MS Gothic", "ja", kJaGothic},
    FontAlias{"ＭＳ ゴシック", "ja", kJaGothic},
    FontAlias{"MS PGothic", "ja", kJaPGothic},
    FontAlias{"ＭＳ Ｐゴシック", "ja", kJaPGothic},
    FontAlias{"Yu Gothic", "ja", kJaPGothic},
    FontAlias{"游ゴシック", "ja", kJaPGothic},
    FontAlias{"MS Mincho", "ja", kJaMincho},
    FontAlias{"ＭＳ 明朝", "ja", kJaMincho},
    FontAlias{"MS PMincho", "ja", kJaPMincho},
    FontAlias{"ＭＳ Ｐ明朝", "ja", kJaPMincho},
    FontAlias{"Yu Mincho", "ja", kJaMincho},
    FontAlias{"游明朝", "ja", kJaMincho},
    FontAlias{"Malgun Gothic", "ko", kKo},
    FontAlias{"맑은 고딕", "ko", kKo},
    FontAlias{"Gulim", "ko", kKo},
    FontAlias{"굴림", "ko", kKo},
    FontAlias{"Dotum", "ko", kKo},
    FontAlias{"Batang", "ko", kKoSerif},
    FontAlias{"바탕", "ko", kKoSerif},
    FontAlias{"Microsoft JhengHei", "zh-tw", kTc},
    FontAlias{"微軟正黑體", "zh-tw", kTc},
    FontAlias{"PMingLiu", "zh-tw", kTcSerif},
    FontAlias{"新細明體", "zh-tw", kTcSerif},
    FontAlias{"MingLiU", "zh-tw", kTcSerif},
    FontAlias{"Microsoft YaHei", "zh-cn", kSc},
    FontAlias{"微软雅黑", "zh-cn", kSc},
    FontAlias{"SimHei", "zh-cn", kSc},
    FontAlias{"黑体", "zh-cn", kSc},
    FontAlias{"KaiTi", "zh-cn", kScSerif},
    FontAlias{"楷体", "zh-cn", kScSerif},
    FontAlias{"SimSun", "zh-cn", kScSerif},
    FontAlias{"宋体", "zh-cn", kScSerif},
    FontAlias{"SimSun-ExtB", "zh-cn", kScSerif},
    FontAlias{"中易宋体", "zh-cn", kScSerif},
    FontAlias{"Arial", "en", kSans},
    FontAlias{"Helvetica", "en", kSans},
    FontAlias{"Verdana", "en", kUi},
    FontAlias{"Tahoma", "en", kUi},
    FontAlias{"Segoe UI", "en", kUi},
    FontAlias{"System", "en", kUi},
    FontAlias{"Times New Roman", "en", kSerif},
    FontAlias{"MS Serif", "en", kSerif},
    FontAlias{"Georgia", "en", kSerif},
    FontAlias{"Courier New", "en", kMono},
    FontAlias{"Consolas", "en", kMono},
};

}  // namespace

// Works byte by byte. Every byte of a UTF-8 multibyte character is 0x80 or above, so only the
// ASCII A to Z change; for example, "MS PGothic" becomes "ms pgothic" and "ＭＳ ゴシック" stays as it
// is.
std::string FontAlias_Fold(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Returns the first entry whose folded name equals the folded face, for example "ARIAL" finds
// "Arial". An empty or unknown name matches no entry.
const FontAlias* FontAlias_Find(const std::string& face) {
    std::string key = FontAlias_Fold(face);
    for (const FontAlias& a : kAliases)
        if (FontAlias_Fold(a.windowsFace) == key) return &a;
    return nullptr;
}
