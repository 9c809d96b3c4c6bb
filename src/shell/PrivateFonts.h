#pragma once
#include <string>
#include <vector>

// The game's own fonts: every "*.ttf", then every "*.ttc" file in the program's
// folder and then in the game folder is registered for this process only, so
// texts can ask for a face the game ships. The names kept in g_PrivateFonts are
// relative to the program's folder.
void Shell_RegisterPrivateFonts();
void Shell_ClearPrivateFonts();
// How many private fonts are registered.
int Shell_CountPrivateFonts();

// The font files of one folder in registration order: "*.ttf" then "*.ttc",
// each group sorted, extensions matched without regard to case.
std::vector<std::string> Shell_ListFontFiles(const std::string& folder);
