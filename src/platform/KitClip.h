#pragma once

// Mouse confinement to a rectangle at the top left of the window's client area
// (w x h pixels of the window; 0 for the whole client area). Applied again only
// when the wish, or the rectangle, changes, so the game may ask every frame.
int Plat_ConfineMouseRect(bool on, int w, int h);
