#include "display/marvisto.h"

SOCKET s = INVALID_SOCKET;
WORD wTimer;
INT is_connected;
RECT screen_rect;
