#pragma once

// Screen transitions as the event commands and the frame loop start, count and
// end them. The drawing and the image live on Game_System (shell/GameSystem.h):
// CreateTransitionScreens, LoadTransitionImage, DrawTransition and ClipMouse.

// The transition setting: stored in the screen state (it is saved) and loaded
// as the next transition (image -1 or below: a plain fade).
void Transition_Setup(int image, int frames, bool hold);
// Captures the screen and holds the drawing until the transition runs. false
// while a message is shown or a transition runs (the command tries again).
bool Transition_Prepare();
// Starts the next transition from the prepared capture, or from a capture taken
// now (none while a message is shown: the capture taken last is used). false
// while a transition runs. twoPhase: the map transfer's variant that fades to
// the cleared screen first and then from it to the new scene.
bool Transition_Execute(bool twoPhase = false);
// A transition is being drawn.
bool Transition_IsRunning();
// Event scripts wait: a transition runs and holds events, or its second phase is
// still to come.
bool Transition_HoldsEvents();
// An interpreter's reset request: a running transition ends at once.
void Transition_EndNow();
// Once per update: the counter and the frames left step by F. A prepared
// transition keeps the screen frozen until a script runs it.
void Transition_UpdateTimers(int framesPerUpdate);
