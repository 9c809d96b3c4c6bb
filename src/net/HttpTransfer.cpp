#include "net/HttpTransfer.h"

int g_HttpStatusCells[6] = {0, -1, 0, 0, 0, 0};

void Net_PollRequest() {}
void Net_AbortRequest() {}
bool Net_IsBusy() { return false; }
