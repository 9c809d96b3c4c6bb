#include "map/GameEvent.h"

// The event's placement and its page's look and collision settings. Triggers,
// autonomous movement, erasing and the event's own interpreter arrive with the
// event logic; until then an event stands where its record puts it.

Game_Event::Game_Event(const MapEventData& record) : data(record) {
    id = record.id;
    erased = 0;
    startRequested = 0;
    passThrough = 1;
    MoveTo(record.x, record.y, 0);
    Refresh();
}

void Game_Event::Refresh() {
    int32_t n = -1;
    if (!erased) {
        for (int32_t i = static_cast<int32_t>(data.pages.size()) - 1; i >= 0; --i) {
            if (data.pages[static_cast<size_t>(i)].TestConditions(id)) {
                n = i;
                break;
            }
        }
    }
    if (n == activePage) return;
    activePage = n;
    startRequested = 0;
    if (n < 0) {
        chipGraphic = -1;
        SetGraphic("");
        passThrough = 1;
        trigger = 0;
        commands.clear();
        return;
    }
    page = data.pages[static_cast<size_t>(n)];
    chipGraphic = page.graphicNumber;
    SetGraphic(page.graphicFile);
    const uint8_t bits = page.route.pageFlags;
    stepAnimation = bits & 0x01;
    walkAnimation = (bits >> 1) & 0x01;
    directionFix = (bits >> 2) & 0x01;
    passThrough = (bits >> 3) & 0x01;
    alwaysOnTop = (bits >> 4) & 0x01;
    tallCollision = (bits >> 5) & 0x01;
    trigger = page.startKind;
    commands = page.commands;
}

void Game_Event::Update() { UpdateMotion(); }

// The route runner comes with the move routes; a forced route ends at once.
void Game_Character::StepMoveRoute() { forcedRoute = 0; }
