#include "sound/SoundManager.h"

#include "gamedata/Database.h"

Game_SoundManager g_SoundManager;

void Game_SoundManager::Play(int kind, int entry, int, int, int) {
    played.push_back(std::to_string(kind) + ":" + std::to_string(entry));
}
void Game_SoundManager::LoadFromFile(int kind, int entry) {
    played.push_back("load " + std::to_string(kind) + ":" + std::to_string(entry));
}
void Game_SoundManager::ReleaseUnused(int) {}
void Game_SoundManager::StopSE(int) {}
void Game_SoundManager::UpdateFade() { ++fadeUpdates; }

void Game_SoundManager::ResizeTables(const int listRows[3]) {
    for (int kind = 0; kind < 3; ++kind) tableSize[kind] = listRows[kind] + 20;
}

void Sound_PlaySE(int number) {
    // A row past the list would be reported by the database on every cursor
    // move; there is simply nothing to play.
    if (number < 0 || number >= g_SystemDB.DB_GetDataCount(3)) return;
    if (g_SystemDB.DB_ReadString(3, number, 0).empty()) return;
    g_SoundManager.Play(2, number);
}

void Sound_DeleteAll() {}
