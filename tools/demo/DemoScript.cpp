#include "demo/DemoScript.h"

#include "demo/DemoGame.h"

#include "writer/EventWriter.h"

namespace demo {

namespace {
// Variable-operation option bits: operand 1 is a plain number.
constexpr int32_t VAROP_R1_PLAIN = 0x4;
// Branch condition flags: the right side is a plain number; operator 2 is "=".
constexpr int32_t BRANCH_RIGHT_PLAIN = 0x10;
constexpr int32_t BRANCH_EQUAL = 2;
// Key input: wait for a new press.
constexpr int32_t KEY_WAIT = 0x80;
// Picture command flags: source kinds in bits 4..7, anchor in bits 12..15, a
// range of numbers with bit 24.
constexpr int32_t PICTURE_TEXT = 2 << 4;
constexpr int32_t PICTURE_WINDOW = 3 << 4;
constexpr int32_t PICTURE_ERASE = 2;
constexpr int32_t PICTURE_RANGE = 0x1000000;
constexpr int32_t NEUTRAL_TONE = 0x646464;

int32_t Anchor(int32_t anchor) { return (anchor & 0xF) << 12; }
}  // namespace

Script& Script::ShowImage(int32_t number, const std::string& file, int32_t x, int32_t y, int32_t anchor) {
    return Add({CMD_PICTURE, Anchor(anchor), number, 0, 1, 1, 1, 255, x, y, 100, 0, 0, NEUTRAL_TONE, 0}, {file});
}

Script& Script::ShowText(int32_t number, const std::string& text, int32_t x, int32_t y, int32_t anchor) {
    return Add({CMD_PICTURE, PICTURE_TEXT | Anchor(anchor), number, 0, 1, 1, 1, 255, x, y, 100, 0, 0, NEUTRAL_TONE, 0},
               {text});
}

Script& Script::ShowWindow(int32_t number, const std::string& skin, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t anchor) {
    return Add({CMD_PICTURE, PICTURE_WINDOW | Anchor(anchor), number, 0, w, h, 1, 255, x, y, 100, 0, 0,
                NEUTRAL_TONE, 0},
               {skin});
}

Script& Script::MovePicture(int32_t number, int32_t x, int32_t y, int32_t frames, int32_t delay) {
    // Operation 1; blend 15, zoom mode 4 and the tone's bit 24 keep those, as
    // -1,000,000 keeps pattern, opacity and angle.
    const int32_t keep = -1000000;
    return Add({CMD_PICTURE, 1 | (15 << 8) | (4 << 20), number, frames, 0, 0, keep, keep, x, y, keep, keep, 0,
                0x1000000, delay});
}

Script& Script::ErasePictures(int32_t first, int32_t last, int32_t frames) {
    // An erase keeps its delay in argument 4 and the range end in argument 6.
    return Add({CMD_PICTURE, PICTURE_ERASE | PICTURE_RANGE, first, frames, 0, 0, last});
}

Script& Script::Tint(int red, int green, int blue, int32_t frames) {
    return Add({CMD_SCREEN_TONE, (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16), frames});
}

Script& Script::Shake(bool sideways, int powerExponent, int speedExponent, int32_t frames) {
    return Add({CMD_SHAKE, ((sideways ? 1 : 0) << 8) | ((speedExponent & 15) << 4) | (powerExponent & 15), frames});
}

Script& Script::Wait(int32_t frames) { return Add({CMD_WAIT, frames}); }

Script& Script::Transfer(int32_t map, int32_t x, int32_t y, int transition) {
    constexpr int32_t HERO = -1;
    return Add({CMD_MOVE_LOCATION, HERO, x, y, map, (transition & 0xF) << 4});
}

// The message window's picture goes before a save: a continued game starts
// on the map, with no message to stand on.
Script& Script::SaveGame(int32_t slot) {
    EraseMessageBackdrop();
    return Add({CMD_SAVE_LOAD, 0, slot});
}

Script& Script::LoadGame(int32_t slot) { return Add({CMD_SAVE_LOAD, 1, slot}); }

Script& Script::PlaySE(int entry) {
    constexpr int32_t SOUND_EFFECT = 2 << 4;
    return Add({CMD_SOUND, SOUND_EFFECT | ((entry & 0xFFFF) << 8), 0});
}

Script& Script::PictureEffect(int32_t first, int32_t last, int32_t kind, int32_t v1, int32_t v2, int32_t v3,
                              int32_t frames) {
    // Target 0 (pictures) in bits 0..3, the kind in bits 4..11.
    return Add({CMD_EFFECT, (kind & 0xFF) << 4, frames, first, last, v1, v2, v3});
}

Script& Script::Add(std::vector<int32_t> ints, std::vector<std::string> strings) {
    EndMessageBackdrop();
    list_.push_back(Writer_MakeCommand(std::move(ints), std::move(strings), indent_));
    return *this;
}

// Messages and choices stand on a window picture (the choice window's skin),
// so that their text reads over any map: the picture spans the message area
// (the text starts 9.5/15 down the screen, the key-wait cursor sits at 14.2/15)
// and sits below the message window, which the scene draws over the pictures
// numbered below 100,000. A message's picture goes once the script moves on,
// except into a choice, which shows with the message (so nothing may stand
// between the two) and keeps it until its branch ends (its case lines must
// follow it directly).
Script& Script::MessageBackdrop() {
    if (!backdropShown_) ShowWindow(DEMO_MESSAGE_BACKDROP, DEMO_WINDOW_SKIN_IMAGE, 8, 292, 624, 182, 0);
    backdropShown_ = true;
    return *this;
}

void Script::EndMessageBackdrop() {
    if (!eraseAfterMessage_) return;
    EraseMessageBackdrop();
}

void Script::EraseMessageBackdrop() {
    eraseAfterMessage_ = false;
    backdropShown_ = false;
    list_.push_back(Writer_MakeCommand({CMD_PICTURE, PICTURE_ERASE | PICTURE_RANGE, DEMO_MESSAGE_BACKDROP, 0, 0, 0,
                                        DEMO_MESSAGE_BACKDROP},
                                       {}, indent_));
}

Script& Script::Message(const std::string& text) {
    eraseAfterMessage_ = false;  // messages in a row share the window
    MessageBackdrop();
    Add({CMD_SHOW_MESSAGE}, {text});
    eraseAfterMessage_ = true;
    return *this;
}

Script& Script::DebugText(const std::string& text) { return Add({CMD_DEBUG_TEXT}, {text}); }

Script& Script::Choices(const std::vector<std::string>& texts, int cancelCase) {
    const int32_t setting = static_cast<int32_t>(texts.size() & 0xF) | ((cancelCase & 0xF) << 4);
    eraseAfterMessage_ = false;  // the message stays with its choices
    MessageBackdrop();
    Add({CMD_SHOW_CHOICES, setting}, texts);
    backdropShown_ = false;  // each case shows it again for its own messages
    return *this;
}

Script& Script::Case(int number) { return Add({CMD_CASE, number}); }

Script& Script::BranchEnd() {
    Add({CMD_BRANCH_END});
    eraseAfterMessage_ = true;  // a choice's window, if the case said nothing
    EndMessageBackdrop();
    return *this;
}

Script& Script::SetInt(int32_t target, int32_t value) {
    return Add({CMD_OPERATE_VARIABLE, target, value, 0, VAROP_R1_PLAIN});
}

Script& Script::SetText(int32_t target, int32_t source) { return Add({CMD_OPERATE_VARIABLE, target, source, 0, 0}); }

Script& Script::BranchOnValues(int32_t variable, const std::vector<int32_t>& values) {
    std::vector<int32_t> ints{CMD_BRANCH_VARIABLE, static_cast<int32_t>(values.size() & 0xF)};
    for (int32_t v : values) {
        ints.push_back(variable);
        ints.push_back(v);
        ints.push_back(BRANCH_RIGHT_PLAIN | BRANCH_EQUAL);
    }
    return Add(std::move(ints));
}

Script& Script::BranchOnTextChange(int32_t left, int32_t right) {
    constexpr int32_t RIGHT_FROM_VARIABLE = 1 << 24;
    constexpr int32_t DIFFERS = 1 << 28, EQUALS = 0;
    const int32_t word = (left & 0xFFFFFF) | RIGHT_FROM_VARIABLE;
    return Add({CMD_BRANCH_STRING, 2, word | DIFFERS, word | EQUALS, right, right});
}

Script& Script::DatabaseWrite(int selector, int type, int data, int item, int op, int32_t value) {
    return Add({CMD_DATABASE, type, data, item, (op << 4) | (selector << 8), value});
}

Script& Script::DatabaseRead(int selector, int type, int data, int item, int32_t target) {
    return Add({CMD_DATABASE, type, data, item, (selector << 8) | (1 << 12), target});
}

Script& Script::PaintChips(int layer, int x, int y, int w, int h, int32_t chip) {
    return Add({CMD_SET_MAP_CHIPS, layer + 1, x, y, w, h, chip});
}

Script& Script::WaitForKey(int32_t target, int32_t keyBits) { return Add({CMD_KEY_INPUT, target, keyBits | KEY_WAIT}); }

Script& Script::In() {
    EndMessageBackdrop();
    ++indent_;
    return *this;
}

Script& Script::Out() {
    EndMessageBackdrop();
    if (indent_ > 0) --indent_;
    return *this;
}

std::vector<EventCommand> Script::Close() {
    // Readers turn the last line of every list into the end of the script.
    EndMessageBackdrop();
    indent_ = 0;
    Add({0});
    return std::move(list_);
}

}  // namespace demo
