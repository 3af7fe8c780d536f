// Frames from the door to the client library, through HostCommand 10080.
#pragma once
#include <windows.h>

void SendFrame(HWND node, const char *type, const char *payload);
// SendClientFile of the listing file, then the frame that names it.
void SendListing(HWND node, const char *path);
