// The exports of the door and of the client library as their callers see them:
// the host looks them up in the door, the graphical terminal in the client.
// Every export uses the WINAPI convention and is exported by its plain name.
#pragma once
#include <stdint.h>
#include <windows.h>

// Door: a text-mode visit, held open until the caller leaves the door.
typedef int(WINAPI *DoorMainExport)(HWND node);
// Door and client: start a GUI session; the range of frame types comes back
// through the two out-parameters.
typedef int(WINAPI *GuiStartExport)(HWND window, int32_t *firstType, int32_t *lastType,
                                    UINT hostArgument);
// Door and client: one frame, its type as a number and its payload as a text.
typedef int(WINAPI *FrameExport)(HWND window, int32_t type, const char *payload,
                                 UINT hostArgument);
// Door and client: the end of the caller's session.
typedef int(WINAPI *EndExport)(HWND window, UINT unused);
// Door and client: version and name, into the caller's buffers.
typedef int(WINAPI *InfoExport)(char *version, char *name);

#define EXPORT_MAIN "POWERBBS_MAIN"
#define EXPORT_GUI_START "POWERBBS_DLLGUI"
#define EXPORT_FRAME "POWERBBS_FRAME"
#define EXPORT_END "POWERBBS_END"
#define EXPORT_INFO "POWERBBS_INFO"

// Both texts of POWERBBS_INFO fit buffers of this width.
enum { EXPORT_INFO_WIDTH = 32 };
