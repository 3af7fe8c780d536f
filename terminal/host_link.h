// The link to zenko-host.exe: one TCP connection on which the terminal says
// hello with the caller's name, sends the client's frames, and receives the
// door's frames, files and downloads and the end of the session.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Connects (waiting for it), says hello and turns to window messages; the
// downloads that the door sends go to the folder downloads, up to
// downloadsLimit MiB in all. False with the reason in why.
bool ConnectToHost(unsigned long address, unsigned short port, const char *callerName,
                   const char *downloads, unsigned long downloadsLimit, char *why,
                   size_t width);
void SendFrameToHost(const char *frameText);
// The caller leaves: an end message, and the link is closed.
void LeaveHost(const char *reason);
// A socket event of the link (WM_LINK_EVENT).
void LinkEvent(WPARAM socket, LPARAM event);
