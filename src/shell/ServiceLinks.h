#pragma once

// Points the lower layers' replaceable services at the real ones once the
// program starts: image files through the archive-aware file layer, the
// clipboard of the window system, script message boxes, page conditions
// through the variable store, and the upgrade of legacy text codes in old saves.
void Shell_LinkServices();
