#pragma once
#include <string>

// The debug window's text, kept in the game's text code page. Reports and the
// debug-text command append to it; the debug window shows it.
extern std::string g_DebugText;

// A UTF-8 text in the game's text code page, as the debug text holds it.
std::string DebugText_FromUtf8(const std::string& utf8);
