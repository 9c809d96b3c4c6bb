#pragma once

class Game_Interpreter;

// Commands 151 (screen tone and flash), 162 (run the prepared transition),
// 280 (screen shake), 281 (scroll and view lock) and 290 (effects on pictures, a character, the
// map zoom and the screen mask).
void Interp_RegisterScreenCommands();

// Commands 130 (move a character or transfer the hero, optionally behind a
// transition) and 140 (music, background sound and sound effects).
void Interp_RegisterTransferSoundCommands();

// The screen as drawn last, into Game_System::transitionScreen (made at the
// size of the screen when missing or of another size).
void Cmd_CaptureTransitionScreen();
// Starts the running transition from the next transition's kind, image and
// time (the screen captured before).
void Cmd_StartTransition();
