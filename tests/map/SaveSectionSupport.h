/*
 * Shared checks for save-section tests. FillCharacter gives a character non-default values in its
 * saved fields, and ExpectSameSavedCharacter compares two characters field by field, using
 * ExpectSameRouteState for both the running and the saved route. Filling two characters with
 * different k keeps their values apart, so a mix-up between them shows as a mismatch.
 */
#pragma once
#include <gtest/gtest.h>

#include "support/SaveImage.h"

#include "map/GameCharacter.h"

// Every field of a character's save section, compared one by one.
inline void ExpectSameRouteState(const MoveRoute& a, const MoveRoute& b) {
    // The route settings and flags are compared with EXPECT, so every mismatch is reported and not
    // just the first.
    EXPECT_EQ(a.setting0, b.setting0);
    EXPECT_EQ(a.setting1, b.setting1);
    EXPECT_EQ(a.setting2, b.setting2);
    EXPECT_EQ(a.setting3, b.setting3);
    EXPECT_EQ(a.pageFlags, b.pageFlags);
    EXPECT_EQ(a.routeFlags, b.routeFlags);
    // ASSERT returns only from this helper when the sizes differ, which keeps the loop below from
    // indexing past the shorter list; the caller still compares its remaining fields.
    ASSERT_EQ(a.commands.size(), b.commands.size());
    for (size_t i = 0; i < a.commands.size(); ++i) {
        // Each command is compared on code, argument list and text, so a lost argument or text
        // fails here.
        EXPECT_EQ(a.commands[i].code, b.commands[i].code);
        EXPECT_EQ(a.commands[i].args, b.commands[i].args);
        EXPECT_EQ(a.commands[i].text, b.commands[i].text);
    }
}

inline void ExpectSameSavedCharacter(const Game_Character& a, const Game_Character& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.erased, b.erased);
    EXPECT_EQ(a.chipGraphic, b.chipGraphic);
    EXPECT_EQ(a.graphicName, b.graphicName);
    EXPECT_EQ(a.sheetKind, b.sheetKind);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.pattern, b.pattern);
    EXPECT_EQ(a.forcedRoute, b.forcedRoute);
    EXPECT_EQ(a.passThrough, b.passThrough);
    // Both the running route and the page route kept aside during a forced route are compared in
    // full.
    ExpectSameRouteState(a.route, b.route);
    ExpectSameRouteState(a.savedRoute, b.savedRoute);
    EXPECT_EQ(a.moveType, b.moveType);
    EXPECT_EQ(a.moveSpeed, b.moveSpeed);
    EXPECT_EQ(a.moveFrequency, b.moveFrequency);
    EXPECT_EQ(a.animSpeed, b.animSpeed);
    EXPECT_EQ(a.routeIndex, b.routeIndex);
    EXPECT_EQ(a.savedRouteIndex, b.savedRouteIndex);
    EXPECT_EQ(a.directionFix, b.directionFix);
    EXPECT_EQ(a.alwaysOnTop, b.alwaysOnTop);
    EXPECT_EQ(a.turnedForRun, b.turnedForRun);
    EXPECT_EQ(a.reservedInts, b.reservedInts);
    EXPECT_EQ(a.walkAnimation, b.walkAnimation);
    EXPECT_EQ(a.stepAnimation, b.stepAnimation);
    EXPECT_EQ(a.blinkColour, b.blinkColour);
    EXPECT_EQ(a.blinkPeriod, b.blinkPeriod);
    EXPECT_EQ(a.blinkPhase, b.blinkPhase);
    EXPECT_EQ(a.blinkKind, b.blinkKind);
    EXPECT_EQ(a.stepSize, b.stepSize);
    EXPECT_EQ(a.fadeTarget, b.fadeTarget);
    EXPECT_EQ(a.fadeTotal, b.fadeTotal);
    EXPECT_EQ(a.fadeFrames, b.fadeFrames);
    EXPECT_EQ(a.overlayNames, b.overlayNames);
    EXPECT_EQ(a.patternOverride, b.patternOverride);
    EXPECT_EQ(a.masked, b.masked);
    EXPECT_EQ(a.slideX, b.slideX);
    EXPECT_EQ(a.slideY, b.slideY);
    EXPECT_EQ(a.animateWhenStill, b.animateWhenStill);
    EXPECT_EQ(a.basePattern, b.basePattern);
    EXPECT_EQ(a.pageDirection, b.pageDirection);
}

// A character with every saved field away from its default; k varies it.
inline void FillCharacter(Game_Character& c, int k) {
    c.id = 7 + k;
    c.x = 5 + k;
    c.y = 9 + k;
    c.height = 3;
    c.erased = 1;
    c.chipGraphic = 42 + k;
    // Odd k takes "walker.png" and even k "hero$.png". sheetKind is never assigned directly, so
    // its compared value is whatever SetGraphic leaves.
    c.SetGraphic(k % 2 ? "walker.png" : "hero$.png");
    c.opacity = static_cast<int16_t>(200 - k);
    c.blendMode = 2;
    c.direction = 6;
    c.pattern = 2;
    c.forcedRoute = 1;
    c.passThrough = 1;
    c.route.setting0 = 4;
    c.route.routeFlags = 5;
    // The second command carries a negative argument, one that varies with k, and a text, so
    // signed values and strings inside a route are exercised.
    c.route.commands = {MoveCommand{1, {}, ""}, MoveCommand{201, {3, -4, 500000 + k}, "step.ogg"}};
    c.savedRoute.pageFlags = 0x41;
    c.savedRoute.commands = {MoveCommand{12, {k}, "x"}};
    c.moveType = 3;
    c.moveSpeed = 5;
    c.moveFrequency = 4;
    c.animSpeed = 1;
    c.routeIndex = 2;
    c.savedRouteIndex = 1;
    c.directionFix = 1;
    c.alwaysOnTop = 1;
    c.turnedForRun = 1;
    c.reservedInts = {11, -12 - k};
    c.walkAnimation = 0;
    c.stepAnimation = 1;
    c.blinkColour = 0x123456;
    c.blinkPeriod = 30;
    c.blinkPhase = 7;
    c.blinkKind = 2;
    c.stepSize = 2;
    c.fadeTarget = 100;
    c.fadeTotal = 60;
    c.fadeFrames = 20 + k;
    // The empty middle name checks that an empty entry keeps its place in the list.
    c.overlayNames = {"a.png", "", "c.png"};
    c.patternOverride = 3;
    c.masked = 1;
    c.slideX = 5;
    c.slideY = -3 - k;
    c.animateWhenStill = 1;
    c.basePattern = 2;
    c.pageDirection = 8;
}
