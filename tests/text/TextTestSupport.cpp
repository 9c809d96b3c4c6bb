#include "TextTestSupport.h"

namespace {
TextWorld g_world;
}

TextServicesScope::TextServicesScope() : saved_(g_TextServices) {
    g_world = TextWorld();
    Text_Services s;
    s.report = [](const std::string& a, const std::string& b, const std::string& c) {
        g_world.reports.push_back({a, b, c});
    };
    s.describeLocation = [] { return std::string("where"); };
    s.testPlay = [] { return g_world.testPlay; };
    s.geometry = [] { return g_world.geometry; };
    s.pictureText = [](int n) {
        // A negative or too-large picture number yields an empty string rather than indexing out
        // of range.
        return n >= 0 && n < static_cast<int>(g_world.pictureTexts.size()) ? g_world.pictureTexts[n] : std::string();
    };
    s.pendingChoiceCount = [] { return g_world.choiceCount; };
    g_TextServices = s;
}

TextServicesScope::~TextServicesScope() { g_TextServices = saved_; }

TextWorld& TextServicesScope::world() { return g_world; }

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    // Each integer becomes one byte, kept modulo 256, so 255 gives byte 0xFF.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}
