#pragma once

// Commands 220 (save, load, load a recording), 221 (read a variable of a save
// slot) and 222 (write one): registers their handlers.
void Interp_RegisterSaveLoadCommands();
