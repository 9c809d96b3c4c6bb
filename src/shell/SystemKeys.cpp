#include "shell/SystemKeys.h"

void Shell_HandleSystemKeys() {}
