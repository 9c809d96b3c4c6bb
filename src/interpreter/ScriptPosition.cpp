#include "interpreter/ScriptPosition.h"

int g_RunningEventId = -1;
int g_RunningCommonEventId = -1;
int g_RunningLine = 0;
