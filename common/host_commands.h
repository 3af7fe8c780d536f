// A door's side of the host commands, for the door and for any other door that
// talks to the host: each is a WM_COMMAND sent to the NodeWindow with the code
// and 0 or a text; 10082 alone is posted. The host writes its answers into the
// buffer the door passes; of a yes/no answer only an upper-case "Y" in the first
// character counts as yes. Windows code, built apart from the portable rest of
// this folder.
#pragma once
#include <windows.h>

#include "common/host_command_codes.h"

// The one way a command goes to the host: the text's address in lParam is the
// platform's own pointer (near in the 32-bit door, far in the 16-bit one; the
// host writes its answers through it).
void HostCommand(HWND node, int code, char *data);

// Texts of HOST_PIECE_LENGTH (250) characters or more go as pieces of exactly 250
// characters, then the rest, which may be empty.
void PutText(HWND node, const char *text);
// PutText of the text, then PutText of a single carriage return.
void PutLine(HWND node, const char *text);
void Pause(HWND node);
// GetLine with the maximum length given to the host; the typed line (no line end)
// is copied into answer, cut at its width.
void GetLine(HWND node, int maxLength, char *answer, size_t answerWidth);
void ClearScreen(HWND node);
bool AskYesNo(HWND node);
// The first character of the host's answer: the key pressed, 0 when none.
char GetMenuKey(HWND node, const char *keys);
void ShowFile(HWND node, const char *name);
char GetKey(HWND node);
bool CallerGone(HWND node);
void RunDialUp(HWND node, const char *commandLine);
bool KeyWaiting(HWND node);
void HostYield(HWND node);
void LogLine(HWND node, const char *text);
// Lets the host replace its placeholders in place; the result fits width.
void ExpandCodes(HWND node, char *text, size_t width);
void CursorBack(HWND node, int columns);
// SendFile with protocol 1: "%d~%s".
void SendFile(HWND node, const char *path);
void SetActivity(HWND node, const char *activity);
void SendClientFile(HWND node, const char *path);
// Posted, so that it acts after the current export has returned.
BOOL EndDoorSession(HWND node, UINT hostArgument);
