/*
 * Holds the debug window's text and converts UTF-8 into its code page.
 */
#include "shell/DebugText.h"

#include "data/TextEncoding.h"

std::string g_DebugText;

std::string DebugText_FromUtf8(const std::string& utf8) { return Text_Utf8ToCodePage(utf8, Text_DataLocale()); }
