#pragma once
#include <windows.h>

#define DOOR_NAME "ZENKO"
#define DOOR_VERSION "1.5"

// Clears the caller's screen and shows the banner.
void ShowBanner(HWND node);
