/*
 * Parses the headless input script: one event per line, made of a frame number (optionally after
 * '@'), an event name and its values, with '#' starting a comment. Scr_Words splits a line into
 * words, and Scr_Line checks them against each event's word count and ranges and fills a
 * ScriptEvent. Script_Parse runs these line by line and sorts the result by frame. Any bad line
 * fails the whole parse with its line number, and the events come back in the encodings that the
 * backend's Apply reads.
 */
#include "platform/HeadlessScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/DirCache.h"
#include "platform/KeyMap.h"

namespace {

bool Scr_Int(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    // Empty is refused because strtoll would give 0 and leave end at the terminator, which would
    // pass the check below.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // The whole word must be a base-10 number with no trailing text, must not overflow, and must
    // lie in lo..hi inclusive, so "12x" and "99999999999999999999" both fail.
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool Scr_State(const std::string& s, int& out) {
    // Case-insensitive: down gives 1, up gives 0.
    if (Plat_EqualsNoCase(s, "down")) out = 1;
    else if (Plat_EqualsNoCase(s, "up")) out = 0;
    else return false;
    return true;
}

// Splits on blanks; a double-quoted word keeps its blanks and takes \" and \\.
bool Scr_Words(const std::string& line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // '#' begins a comment only where a word would begin; inside a word it is kept.
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes whatever character follows as it is, not only a quote or a
                // backslash.
                if (c == '\\' && i < line.size()) c = line[i++];
                w += c;
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
        }
        // A closing quote ends the word even with no blank after it, so "a"b gives two words, and
        // "" gives an empty word.
        words.push_back(w);
    }
    return true;
}

int Scr_PadButton(const std::string& name) {
    // Named buttons map to indices 0..10; any other name may be a bit index 0..31 written as a
    // number, and -1 means neither.
    static const char* kNames[] = {"a", "b", "x", "y", "lb", "rb", "back", "start", "ls", "rs", "guide"};
    for (int i = 0; i < 11; ++i)
        if (Plat_EqualsNoCase(name, kNames[i])) return i;
    int64_t v = 0;
    return Scr_Int(name, 0, 31, v) ? static_cast<int>(v) : -1;
}

bool Scr_Line(const std::vector<std::string>& w, ScriptEvent& e, std::string& error) {
    // Only called with at least one word, since Script_Parse skips lines without any.
    std::string f = w[0];
    if (!f.empty() && f[0] == '@') f.erase(0, 1);
    // The frame is a whole number, 0 or more, with an optional '@' before it, so "@30" and "30"
    // are the same.
    if (!Scr_Int(f, 0, INT64_MAX, e.frame)) {
        error = "'" + w[0] + "' is not a frame number";
        return false;
    }
    if (w.size() < 2) {
        error = "no event after the frame number";
        return false;
    }
    const std::string& op = w[1];
    // Counts include the frame and the event name, so need(4) for key means two values, and its
    // message says so.
    auto need = [&](size_t n) {
        if (w.size() != n) {
            error = "'" + op + "' takes " + std::to_string(n - 2) + " value(s)";
            return false;
        }
        return true;
    };
    int64_t v = 0, v2 = 0;
    if (op == "key") {
        if (!need(4)) return false;
        e.op = ScriptOp::Key;
        e.a = Plat_DikFromName(w[2]);
        // These returns set the message and give false through the comma operator.
        if (e.a < 1) return error = "unknown key '" + w[2] + "'", false;
        if (!Scr_State(w[3], e.b)) return error = "key state must be down or up", false;
    } else if (op == "mouse") {
        if (!need(4)) return false;
        e.op = ScriptOp::Mouse;
        if (!Scr_Int(w[2], -100000, 100000, v) || !Scr_Int(w[3], -100000, 100000, v2))
            return error = "mouse needs two coordinates", false;
        e.a = static_cast<int>(v);
        e.b = static_cast<int>(v2);
    } else if (op == "button") {
        if (!need(4)) return false;
        e.op = ScriptOp::Button;
        if (w[2] == "left") e.a = 1;
        else if (w[2] == "right") e.a = 2;
        else if (w[2] == "middle") e.a = 4;
        else return error = "button must be left, right or middle", false;
        if (!Scr_State(w[3], e.b)) return error = "button state must be down or up", false;
    } else if (op == "wheel") {
        if (!need(3)) return false;
        e.op = ScriptOp::Wheel;
        if (!Scr_Int(w[2], -1000, 1000, v)) return error = "wheel needs a notch count", false;
        e.a = static_cast<int>(v);
    } else if (op == "touch") {
        // Touch's word count depends on its state, so only the minimum is checked before the state
        // is read: up takes 4 words, down and move take 6.
        if (w.size() < 4) return error = "touch needs a finger id and down, move or up", false;
        e.op = ScriptOp::Touch;
        if (!Scr_Int(w[2], INT32_MIN, INT32_MAX, v)) return error = "touch needs a finger id", false;
        e.a = static_cast<int>(v);
        if (w[3] == "up") {
            if (!need(4)) return false;
            e.b = 0;
        } else if (w[3] == "down" || w[3] == "move") {
            if (!need(6)) return false;
            e.b = w[3] == "down" ? 1 : 2;
            if (!Scr_Int(w[4], -100000, 100000, v) || !Scr_Int(w[5], -100000, 100000, v2))
                return error = "touch needs two coordinates", false;
            e.x = static_cast<int>(v);
            e.y = static_cast<int>(v2);
        } else {
            return error = "touch state must be down, move or up", false;
        }
    } else if (op == "text") {
        if (!need(3)) return false;
        e.op = ScriptOp::Text;
        e.text = w[2];
    } else if (op == "pad") {
        if (w.size() < 3) return error = "pad needs a button, axis, hat or connect", false;
        if (w[2] == "axis") {
            if (!need(5)) return false;
            e.op = ScriptOp::PadAxis;
            // The axis index follows this list and is what Apply switches on; lt and rt (4 and 5)
            // are triggers with range 0..255, the sticks -32768..32767.
            static const char* kAxes[] = {"lx", "ly", "rx", "ry", "lt", "rt"};
            e.a = -1;
            for (int i = 0; i < 6; ++i)
                if (w[3] == kAxes[i]) e.a = i;
            if (e.a < 0) return error = "pad axis must be lx, ly, rx, ry, lt or rt", false;
            const bool trigger = e.a >= 4;
            if (!Scr_Int(w[4], trigger ? 0 : -32768, trigger ? 255 : 32767, v)) return error = "pad axis value out of range", false;
            e.b = static_cast<int>(v);
        } else if (w[2] == "hat") {
            if (!need(4)) return false;
            e.op = ScriptOp::PadHat;
            if (!Scr_Int(w[3], -1, 35999, v)) return error = "pad hat must be -1 or 0..35999", false;
            e.a = static_cast<int>(v);
        } else if (w[2] == "connect") {
            if (!need(4)) return false;
            e.op = ScriptOp::PadConnect;
            if (!Scr_Int(w[3], 0, 1, v)) return error = "pad connect must be 0 or 1", false;
            e.a = static_cast<int>(v);
        } else {
            // Any other word after pad is taken as a button name or number.
            if (!need(4)) return false;
            e.op = ScriptOp::PadButton;
            e.a = Scr_PadButton(w[2]);
            if (e.a < 0) return error = "unknown pad button '" + w[2] + "'", false;
            if (!Scr_State(w[3], e.b)) return error = "pad button state must be down or up", false;
        }
    } else if (op == "active") {
        if (!need(3)) return false;
        e.op = ScriptOp::Active;
        if (!Scr_Int(w[2], 0, 1, v)) return error = "active must be 0 or 1", false;
        e.a = static_cast<int>(v);
    } else if (op == "dump") {
        if (!need(3)) return false;
        e.op = ScriptOp::Dump;
        e.text = w[2];
        // A bare file name only: a script never writes outside the dump folder.
        if (e.text.empty() || e.text.find('/') != std::string::npos || e.text == "." || e.text == "..")
            return error = "dump needs a plain file name", false;
    } else if (op == "debugwin") {
        // The debug window: its save button, its close box, or its picture.
        if (w.size() < 3) return error = "debugwin needs save, close or dump", false;
        e.op = ScriptOp::DebugWin;
        if (w[2] == "save" || w[2] == "close") {
            if (!need(3)) return false;
            // Save becomes 2 and close 1, and 0 marks a dump, matching the branches in Apply.
            e.a = w[2] == "save" ? 2 : 1;
        } else if (w[2] == "dump") {
            if (!need(4)) return false;
            e.a = 0;
            e.text = w[3];
            // The same plain-name rule as dump, so the picture stays in the dump folder.
            if (e.text.empty() || e.text.find('/') != std::string::npos || e.text == "." || e.text == "..")
                return error = "debugwin dump needs a plain file name", false;
        } else {
            return error = "debugwin needs save, close or dump", false;
        }
    } else if (op == "lose-device") {
        if (!need(2)) return false;
        e.op = ScriptOp::LoseDevice;
    } else if (op == "quit") {
        if (!need(2)) return false;
        e.op = ScriptOp::Quit;
    } else {
        error = "unknown event '" + op + "'";
        return false;
    }
    return true;
}

}  // namespace

bool Script_Parse(const std::string& source, std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(source);
    std::string line;
    // Every line is counted, blank and comment ones too, so error numbers match the file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::string why;
        ScriptEvent e;
        e.line = number;
        // Any failure throws away the events read so far and reports only the first bad line.
        if (!Scr_Words(line, words, why) || (!words.empty() && !Scr_Line(words, e, why))) {
            error = "line " + std::to_string(number) + ": " + why;
            out.clear();
            return false;
        }
        if (!words.empty()) out.push_back(std::move(e));
    }
    // A stable sort keeps the events of one frame in file order, so a key down then up on the same
    // frame still arrive in that order; Pump relies on the frame order.
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool Script_Load(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    // Read in binary, so CRLF lines reach the parser with their carriage return, which Scr_Words
    // treats as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input script " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!Script_Parse(ss.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
