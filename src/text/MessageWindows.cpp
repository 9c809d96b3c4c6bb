/*
 * Ends each message and choice request as soon as it is pending, so a script waiting on either
 * never blocks. The text is kept in lastMessageText, and both Close methods clear the g_System
 * waiter fields.
 */
#include "text/MessageWindows.h"

#include "shell/GameSystem.h"

void Game_MessageWindow::Update() {
    if (!g_System.pendingMessage.empty()) {
        // Copied before Close, which clears pendingMessage.
        g_System.lastMessageText = g_System.pendingMessage;
        Close();
    }
    g_System.messageWindowActive = open ? 1 : 0;
}

void Game_MessageWindow::Close() {
    open = false;
    g_System.pendingMessage.clear();
    g_System.messageWaiterKind = -1;
    g_System.messageWaiter = nullptr;
}

void Game_ChoiceWindow::Update() {
    // A script's close flag also closes the window when no choices are pending.
    if (!g_System.pendingChoices.empty() || g_System.closeChoicesFlag) Close();
}

void Game_ChoiceWindow::Close() {
    open = false;
    g_System.pendingChoices.clear();
    g_System.closeChoicesFlag = 0;
    g_System.choiceIndent = -1;
    g_System.choiceWaiter = nullptr;
}
