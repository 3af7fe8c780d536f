// Frames from the door to the client library, through HostCommand 10080, and the
// files that go with them, through HostCommand 10081.
#pragma once
#include <stdint.h>
#include <windows.h>

// "TYPE;PAYLOAD", the payload cut at 247 characters without notice.
void SendFrame(HWND node, int32_t type, const char *payload);
// SendClientFile of the listing file, then the frame that names it.
void SendListing(HWND node, const char *path);
