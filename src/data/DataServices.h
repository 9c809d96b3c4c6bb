#pragma once
#include <string>
#include <string_view>

// The few services of other subsystems that data access calls: a message box,
// the message catalogue and the clipboard. Each goes through a replaceable
// hook, so the platform and the catalogue plug in when they start and tests can
// capture what would be shown.

using DataMessageBoxFn = void (*)(const std::string& text, const std::string& caption);
using DataTranslateFn = std::string (*)(std::string_view message);
using DataClipboardFn = bool (*)(const std::string& utf8);

void Data_SetMessageBoxHook(DataMessageBoxFn fn);  // null restores the default
void Data_SetTranslateHook(DataTranslateFn fn);    // null restores identity
void Data_SetClipboardHook(DataClipboardFn fn);    // null: no clipboard

// Shows a message box (the default writes the text to stderr).
void Data_MessageBox(const std::string& text, const std::string& caption);
// Translates an engine message for the interface language.
std::string Data_Translate(std::string_view message);
// Puts text on the clipboard; false when no clipboard is present.
bool Data_SetClipboardText(const std::string& utf8);
