/*
 * Routes message boxes and error reports through replaceable function pointers, falling back to
 * the data layer's box or stderr whenever a sink is null.
 */
#include "gamedata/GamedataNotice.h"

#include <cstdio>

#include "data/DataServices.h"

namespace {

// The buttons choice is dropped: the default box only shows the text with its caption.
void DefaultBox(const std::string& caption, const std::string& text, int /*buttons*/) {
    Data_MessageBox(text, caption);
}

void DefaultReport(const std::string& line1, const std::string& line2) {
    std::fprintf(stderr, "%s\n%s\n", line1.c_str(), line2.c_str());
}

}  // namespace

GamedataBoxSink g_GamedataBoxSink = nullptr;
GamedataReportSink g_GamedataReportSink = nullptr;

void Gamedata_MessageBox(const std::string& caption, const std::string& text, int buttons) {
    (g_GamedataBoxSink != nullptr ? g_GamedataBoxSink : DefaultBox)(caption, text, buttons);
}

void Gamedata_ReportError(const std::string& line1, const std::string& line2) {
    (g_GamedataReportSink != nullptr ? g_GamedataReportSink : DefaultReport)(line1, line2);
}
