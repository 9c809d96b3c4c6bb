#include "map/GameMap.h"

#include <algorithm>

#include "gamedata/Database.h"
#include "shell/GameSystem.h"

Game_Map g_Map;
Game_Player g_Player;
uint8_t g_NeedRefresh = 0;

void Game_Character::MoveTo(int nx, int ny, bool halfTiles) {
    if (!halfTiles) {
        nx *= 2;
        ny *= 2;
    }
    const int maxX = std::max(0, g_Map.GetWidth() * 2 - 1);
    const int maxY = std::max(0, g_Map.GetHeight() * 2 - 1);
    x = std::clamp(nx, 0, maxX);
    y = std::clamp(ny, 0, maxY);
}

void Game_Character::SetGraphic(const std::string& fileName) { graphicName = fileName; }

void Game_Character::ResetMotion() { pattern = 1; }

Game_Player::Game_Player() : followers(5) {
    id = -2;
    for (int i = 0; i < 5; ++i) followers[i].id = -3 - i;
}

void Game_Player::Update(int a, int b) { updates += (a ? 1 : 0) + (b ? 1 : 0); }

void Game_Player::ResetFollowers() {
    for (Game_Character& f : followers) {
        f.x = x;
        f.y = y;
        f.direction = direction;
    }
}

void Game_Map::Setup(int id) {
    mapId = id;
    const std::string file = g_SystemDB.DB_ReadString(0, id, 0);
    MapData loaded;
    if (!file.empty() && loaded.Load(file)) data = std::move(loaded);
    events.clear();
    for (const MapEventData& e : data.events) {
        Game_Event ev;
        ev.id = e.id;
        ev.x = e.x * 2;
        ev.y = e.y * 2;
        events.push_back(ev);
    }
}

void Game_Map::Update() {
    g_CommandsThisFrame = 0;
    g_NeedRefresh = 0;
    ++frameCounter;
}

void Game_Map::StartMapAudio() {}
