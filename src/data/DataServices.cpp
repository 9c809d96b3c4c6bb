#include "data/DataServices.h"

#include <cstdio>

namespace {

void DefaultMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

std::string IdentityTranslate(std::string_view message) {
    return std::string(message);
}

DataMessageBoxFn s_MessageBox = DefaultMessageBox;
DataTranslateFn s_Translate = IdentityTranslate;
DataClipboardFn s_Clipboard = nullptr;

}  // namespace

void Data_SetMessageBoxHook(DataMessageBoxFn fn) {
    s_MessageBox = fn != nullptr ? fn : DefaultMessageBox;
}

void Data_SetTranslateHook(DataTranslateFn fn) {
    s_Translate = fn != nullptr ? fn : IdentityTranslate;
}

void Data_SetClipboardHook(DataClipboardFn fn) {
    s_Clipboard = fn;
}

void Data_MessageBox(const std::string& text, const std::string& caption) {
    s_MessageBox(text, caption);
}

std::string Data_Translate(std::string_view message) {
    return s_Translate(message);
}

bool Data_SetClipboardText(const std::string& utf8) {
    return s_Clipboard != nullptr && s_Clipboard(utf8);
}
