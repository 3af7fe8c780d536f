#pragma once
#include <windows.h>

#include "common/door_identity.h"

// Clears the caller's screen and shows the banner.
void ShowBanner(HWND node);
