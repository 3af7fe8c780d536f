// The fields whose width differs between the 32-bit door and its 16-bit twin.
// The Session record and the exports use only these names, so a 16-bit build is a
// change of these types, not of the record:
//   32-bit build: 32-bit handles, sockets, flags and ControlState, 32-bit hostArgument;
//   16-bit build: all of these 16 bits wide; bytesReceived stays 32 bits in both.
#pragma once
#include <stdint.h>
#include <windows.h>
#include <winsock.h>

typedef HWND WindowField;         // NodeWindow, SocketWindow; 0 = none
typedef SOCKET SocketField;       // control and data socket; -1 = none
typedef HANDLE LookupField;       // pending asynchronous lookup; 0 = none
typedef int FileField;            // open local file; 0 or less = none
typedef int FlagField;            // textMode, aborted
typedef int StateField;           // the ControlState, -1 and 0 to 34
typedef int CountField;           // lineLength
typedef UINT HostArgument;        // the host's last export argument, handed back as is
typedef int32_t ByteCount;        // bytesReceived: 32 bits in both builds
typedef DWORD TickField;          // a GetTickCount time

static_assert(sizeof(WindowField) == 4 && sizeof(SocketField) == 4 &&
                  sizeof(LookupField) == 4 && sizeof(FlagField) == 4 &&
                  sizeof(StateField) == 4 && sizeof(HostArgument) == 4,
              "the 32-bit door keeps 32-bit fields");

const SocketField NO_SOCKET = (SocketField)-1;
