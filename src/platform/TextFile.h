#pragma once
#include <string>

// Text written the way the Windows run time's text mode wrote it: every "\n"
// becomes CR LF ("\r\n" already present is kept as it is).
std::string Txt_ToCrLf(const std::string& text);

// Writes (or appends) text with CR LF line ends, through platform/SafeFile.h
// (path's folder is one the player chose; its file name is the player's own).
// A fresh write goes to a temporary file renamed into place. Returns false
// when the file cannot be written.
bool Txt_WriteCrLf(const std::string& path, const std::string& text, bool append = false);
