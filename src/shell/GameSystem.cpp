/*
 * Defines the one system record with the exit-code, command-count and current-interpreter globals,
 * and resolves choice slots into views of the joined choice text.
 */
#include "shell/GameSystem.h"

Game_System g_System;
int g_ExitCode = 0;
int g_CommandsThisFrame = 0;
Game_Interpreter* g_CurrentInterpreter = nullptr;

Game_System::Game_System(int dataVersion) {
    if (dataVersion <= 202) {
        oldTextValues[0] = 1;
        oldTextValues[1] = -1;
    }
}

std::string_view Game_System::ChoiceText(int slot) const {
    if (slot < 0 || slot >= kChoiceSlots) return {};
    const std::string& whole = choicesTaken ? *choicesTaken : pendingChoices;
    const size_t start = choiceStart[slot], length = choiceLength[slot];
    // A range past the text's end, say start 12 in a 10-character text, yields an empty view.
    if (start > whole.size() || length > whole.size() - start) return {};
    return std::string_view(whole).substr(start, length);
}

void Game_System::ClearChoiceSlots() {
    for (int i = 0; i < kChoiceSlots; ++i) choiceStart[i] = choiceLength[i] = 0;
    choicesTaken.reset();
}
