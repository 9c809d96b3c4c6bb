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
