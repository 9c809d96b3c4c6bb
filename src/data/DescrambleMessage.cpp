/*
 * Keeps a copy of the last message shown, for tests, and writes the caption and text to stderr;
 * translation returns the message unchanged.
 */
#include "data/DescrambleMessage.h"

#include <cstdio>

namespace {
std::string g_lastMessage;
}

void DataFile_ShowMessage(const std::string& text, const std::string& caption) {
    g_lastMessage = text;
    std::fprintf(stderr, "[%s]\n%s\n", caption.c_str(), text.c_str());
}

std::string DataFile_Translate(const char* message) {
    return message;
}

const std::string& DataFile_LastMessage() {
    return g_lastMessage;
}
