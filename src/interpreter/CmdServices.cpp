/*
 * Each text service goes to the entry installed in the service table when there is one, and
 * otherwise to the text engine's own function.
 */
#include "interpreter/CmdServices.h"

#include "text/EncodedText.h"
#include "text/TextExpand.h"

// Every entry starts null, so each call falls back until its owner installs one.
Cmd_Services g_CmdServices;

std::string Cmd_ExpandCodes(const std::string& text, int eventId, int commonEventId, int mapId, int scanMode,
                            bool wrap, const std::string& prefix, const std::string& suffix, bool leadingLine) {
    if (g_CmdServices.expandCodes)
        return g_CmdServices.expandCodes(text, eventId, commonEventId, mapId, scanMode, wrap, prefix, suffix,
                                         leadingLine);
    // Scan mode 1 expands the value codes only.
    return Text_ExpandCodes(eventId, commonEventId, mapId, scanMode == 1, wrap, &prefix, &suffix, leadingLine, text);
}

void Cmd_ExpandJoined(std::string* out, std::vector<std::string> texts, char separator, int eventId,
                      int commonEventId, int mapId, std::vector<Text_JoinedPart>* parts) {
    if (!g_CmdServices.expandCodes) {
        Text_ExpandJoined(out, std::move(texts), separator, eventId, commonEventId, mapId, parts);
        return;
    }
    // Appends after whatever *out already holds, so each start is an offset into all of *out, and
    // a separator follows every text, the last included: "a" and "bc" with ',' on an empty *out
    // give "a,bc," and parts {0,1}, {2,2} when expansion leaves them unchanged.
    parts->clear();
    for (const std::string& text : texts) {
        const size_t start = out->size();
        *out += g_CmdServices.expandCodes(text, eventId, commonEventId, mapId, 0, false, "", "", false);
        parts->push_back(Text_JoinedPart{start, out->size() - start});
        *out += separator;
    }
}

std::string Cmd_StripCodes(const std::string& text) {
    if (g_CmdServices.stripCodes) return g_CmdServices.stripCodes(text);
    return Text_StripCodes(text);
}

// The table has no entry for searching, so this is always the text engine's search.
int Cmd_FindSkippingCodes(const std::string& text, const std::string& search, int start, Text_SearchWork* work) {
    return Text_FindSkippingCodes(text, search, start, work);
}
