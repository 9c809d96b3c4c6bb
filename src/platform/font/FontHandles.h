#pragma once
#include <memory>

#include "platform/font/FontObject.h"

// The table of live font handles and the kit's default font settings.

// Stores a font and returns its new handle (never one used before).
int FontHandles_Add(std::unique_ptr<FontObject> font);
// The font of a live handle, or nullptr.
FontObject* FontHandles_Get(int handle);
bool FontHandles_Delete(int handle);
void FontHandles_DeleteAll();

// The settings CreateFontToHandle falls back on.
FontParams& FontHandles_Defaults();
// The font made from the defaults (for formatted text); nullptr when it
// cannot be made. Remade after the defaults change.
FontObject* FontHandles_DefaultFont();
void FontHandles_DefaultsChanged();
