#include "map/GamePlayer.h"

Game_Player g_Player;

Game_Player::Game_Player() {
    isHero = 1;
    id = CHARACTER_HERO_ID;
    for (size_t i = 0; i < followers.size(); ++i) {
        followers[i].isFollower = 1;
        followers[i].id = CHARACTER_FIRST_FOLLOWER_ID - static_cast<int32_t>(i);
    }
}

void Game_Player::Update(int a, int b) { updates += (a ? 1 : 0) + (b ? 1 : 0); }

void Game_Player::ResetFollowers() {
    for (Game_Character& f : followers) {
        f.x = x;
        f.y = y;
        f.pixelX = pixelX;
        f.pixelY = pixelY;
        f.direction = direction;
    }
}
