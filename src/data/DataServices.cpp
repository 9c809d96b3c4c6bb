/*
 * Keeps the two platform hooks in file-local pointers. The message box falls back to writing to
 * stderr, while the clipboard stays absent until a hook is set, and until then setting clipboard
 * text reports false.
 */
#include "data/DataServices.h"

#include <cstdio>

namespace {

void DefaultMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

DataMessageBoxFn s_MessageBox = DefaultMessageBox;
DataClipboardFn s_Clipboard = nullptr;

}  // namespace

void Data_SetMessageBoxHook(DataMessageBoxFn fn) {
    s_MessageBox = fn != nullptr ? fn : DefaultMessageBox;
}

void Data_SetClipboardHook(DataClipboardFn fn) {
    s_Clipboard = fn;
}

void Data_MessageBox(const std::string& text, const std::string& caption) {
    s_MessageBox(text, caption);
}

bool Data_SetClipboardText(const std::string& utf8) {
    return s_Clipboard != nullptr && s_Clipboard(utf8);
}
