#pragma once

// Installs the map's entries in the interpreter's service tables (the map's
// events, the characters, the erase and move-route commands, the character
// information codes). Start-up calls it; tests that run scripts on a real map
// call it too. Map_UnlinkServices empties those entries again.
void Map_LinkServices();
void Map_UnlinkServices();
