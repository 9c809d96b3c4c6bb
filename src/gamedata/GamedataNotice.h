#pragma once
#include <string>

// How the game-data loaders tell the player about missing and damaged files and
// report script errors. Message boxes go to the data layer's box (stderr until
// the platform's box is hooked in); error reports go to stderr until the central
// error reporter takes them. Tests and the integrator replace the sinks.

enum GamedataBoxButtons { GD_BOX_OK = 0, GD_BOX_OK_CANCEL = 1 };

using GamedataBoxSink = void (*)(const std::string& caption, const std::string& text, int buttons);
using GamedataReportSink = void (*)(const std::string& line1, const std::string& line2);

extern GamedataBoxSink g_GamedataBoxSink;      // null: the default
extern GamedataReportSink g_GamedataReportSink;  // null: the default

void Gamedata_MessageBox(const std::string& caption, const std::string& text, int buttons);
// The reporter adds the running script's position as its third line.
void Gamedata_ReportError(const std::string& line1, const std::string& line2);
