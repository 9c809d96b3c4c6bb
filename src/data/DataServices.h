#pragma once
#include <string>

// The platform services that data access calls: a message box and the
// clipboard. Each goes through a replaceable hook, so the platform plugs in
// when it starts and tests can capture what would be shown.

using DataMessageBoxFn = void (*)(const std::string& text, const std::string& caption);
using DataClipboardFn = bool (*)(const std::string& utf8);

void Data_SetMessageBoxHook(DataMessageBoxFn fn);  // null restores the default
void Data_SetClipboardHook(DataClipboardFn fn);    // null: no clipboard

// Shows a message box (the default writes the text to stderr).
void Data_MessageBox(const std::string& text, const std::string& caption);
// Puts text on the clipboard; false when no clipboard is present.
bool Data_SetClipboardText(const std::string& utf8);
