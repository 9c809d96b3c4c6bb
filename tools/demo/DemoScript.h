#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

// A small builder of event scripts for the demo game: each call appends one
// command at the current indent; Close() appends the line every list ends with.
namespace demo {

class Script {
public:
    Script& Message(const std::string& text);
    // A line for the debug window (106), kept only while that window is open.
    Script& DebugText(const std::string& text);
    // Up to ten choices; cancelCase is the case number a cancel gives (1: no cancel).
    Script& Choices(const std::vector<std::string>& texts, int cancelCase);
    // A case line of the branch before it (a choice gives choice + 2).
    Script& Case(int number);
    Script& BranchEnd();
    // Variable operation: target = value.
    Script& SetInt(int32_t target, int32_t value);
    // Variable operation on a text: target = the text that source names.
    Script& SetText(int32_t target, int32_t source);
    // Branch on `variable` = each value in turn (case k for the k-th value).
    Script& BranchOnValues(int32_t variable, const std::vector<int32_t>& values);
    // Branch on a text: case 1 when the text that `left` names differs from
    // the one `right` names, case 2 when they are the same.
    Script& BranchOnTextChange(int32_t left, int32_t right);
    // Key input into `target`: the basic keys of `keyBits`, waiting for a press.
    Script& WaitForKey(int32_t target, int32_t keyBits);
    // Database operation (250) on a number cell of database `selector` (0
    // variable, 1 system, 2 user): the cell op= value (op 0 =, 1 +=, ...).
    Script& DatabaseWrite(int selector, int type, int data, int item, int op, int32_t value);
    // The same cell read into the variable `target`.
    Script& DatabaseRead(int selector, int type, int data, int item, int32_t target);
    // Map chips (242): a rectangle of `layer` (0..2) painted with a chip
    // number as scripts give it (0..7 the auto tiles, 8 and up the plain tiles).
    Script& PaintChips(int layer, int x, int y, int w, int h, int32_t chip);
    // Picture command (150): an image file shown at once (anchor 0 top left,
    // 1 centre), a text picture, a window picture of w x h pixels from a
    // 3 x 3 skin, and an erase of a number range.
    Script& ShowImage(int32_t number, const std::string& file, int32_t x, int32_t y, int32_t anchor);
    Script& ShowText(int32_t number, const std::string& text, int32_t x, int32_t y, int32_t anchor);
    Script& ShowWindow(int32_t number, const std::string& skin, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t anchor);
    // Glides a picture to (x, y) over frames, keeping its other settings;
    // with a delay the glide waits that many frames first.
    Script& MovePicture(int32_t number, int32_t x, int32_t y, int32_t frames, int32_t delay = 0);
    Script& ErasePictures(int32_t first, int32_t last, int32_t frames);
    // One picture effect (kind 0..27) on the pictures first..last.
    Script& PictureEffect(int32_t first, int32_t last, int32_t kind, int32_t v1, int32_t v2, int32_t v3,
                          int32_t frames);
    // Screen tone (151): red, green and blue in percent (100 normal, 0 black),
    // reached over frames.
    Script& Tint(int red, int green, int blue, int32_t frames);
    // Screen shake (280), sideways or up and down, with power and speed as
    // powers of two (0..15), for frames.
    Script& Shake(bool sideways, int powerExponent, int speedExponent, int32_t frames);
    // Wait (180) for frames.
    Script& Wait(int32_t frames);
    // Hero transfer (130) to map at (x, y) in tiles; transition 1 fades the
    // screen as it was into the new one.
    Script& Transfer(int32_t map, int32_t x, int32_t y, int transition = 0);
    // Save (220) the running game into slot n of "Save/SaveData", or load it
    // (the loaded game takes over at once; without a save the
    // script goes on).
    Script& SaveGame(int32_t slot);
    Script& LoadGame(int32_t slot);
    // Sound effect (140) of the system database's list.
    Script& PlaySE(int entry);
    // Commands after this are one level deeper, until Out().
    Script& In();
    Script& Out();

    std::vector<EventCommand> Close();

private:
    // The window picture under a message or a choice, and its erase once a
    // message has been read.
    Script& MessageBackdrop();
    void EndMessageBackdrop();
    void EraseMessageBackdrop();  // the picture goes now, whatever the state
    bool backdropShown_ = false;
    bool eraseAfterMessage_ = false;
    Script& Add(std::vector<int32_t> ints, std::vector<std::string> strings = {});

    std::vector<EventCommand> list_;
    uint8_t indent_ = 0;
};

// Command codes the demo uses.
inline constexpr int32_t CMD_SHOW_MESSAGE = 101;
inline constexpr int32_t CMD_SHOW_CHOICES = 102;
inline constexpr int32_t CMD_DEBUG_TEXT = 106;
inline constexpr int32_t CMD_BRANCH_VARIABLE = 111;
inline constexpr int32_t CMD_BRANCH_STRING = 112;
inline constexpr int32_t CMD_OPERATE_VARIABLE = 121;
inline constexpr int32_t CMD_KEY_INPUT = 123;
inline constexpr int32_t CMD_SET_MAP_CHIPS = 242;
inline constexpr int32_t CMD_DATABASE = 250;
inline constexpr int32_t CMD_PICTURE = 150;
inline constexpr int32_t CMD_EFFECT = 290;
inline constexpr int32_t CMD_MOVE_LOCATION = 130;
inline constexpr int32_t CMD_SOUND = 140;
inline constexpr int32_t CMD_SCREEN_TONE = 151;
inline constexpr int32_t CMD_SAVE_LOAD = 220;
inline constexpr int32_t CMD_WAIT = 180;
inline constexpr int32_t CMD_SHAKE = 280;
inline constexpr int32_t CMD_CASE = 401;
inline constexpr int32_t CMD_BRANCH_END = 499;

}  // namespace demo
