// The host's link for graphical terminals (--gui): each terminal that connects
// gets a node of the same table as the telnet callers, and its caller a GUI
// session of the door. Frames go both ways: a frame from the terminal becomes the
// door's POWERBBS_FRAME, the door's SendFrame becomes a frame to the terminal;
// the door's SendClientFile sends the file's name and bytes, its SendFile the
// file for the caller as a download; its EndDoorSession ends the session with
// POWERBBS_END and closes the link. The messages of the link are those of
// common/link_messages.h, its connections those of connection.h.
#pragma once
#include <windows.h>

#include "connection.h"
#include "node_table.h"

extern const PeerKind GRAPHICAL_TERMINALS;

// Seconds a terminal may leave output waiting without taking a byte of it
// before its link is dropped (--link-wait).
void SetLinkWait(int seconds);

// Ends the sessions whose end was asked for or whose link dropped, drops the
// links whose terminal has stopped reading, and closes the links whose last
// bytes are out: outside every door call, once per turn of the host's loop.
void EndLinks();
