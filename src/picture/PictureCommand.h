#pragma once

// Registers the picture event command (150) with the interpreter's dispatcher.
// The shell does it at start; tests that run picture commands call it first.
void Picture_RegisterCommands();
