#pragma once

// Command 260, the HTTP transfer: registers its handler.
void Interp_RegisterHttpCommands();
