// The fields whose width differs between the 32-bit door and its 16-bit twin.
// The Session record and the exports use only these names, so a 16-bit build is a
// change of these types, not of the record: each is a type of the platform's own
// header, whose handles, UINT, BOOL and INT are 32 bits wide in the 32-bit door and
// 16 bits in the 16-bit one; bytesReceived and the tick times stay 32 bits in both.
#pragma once
#include <stdint.h>
#include <windows.h>
#include <winsock.h>

typedef HWND WindowField;         // NodeWindow, SocketWindow; 0 = none
typedef SOCKET SocketField;       // control and data socket; -1 = none
typedef HANDLE LookupField;       // pending asynchronous lookup; 0 = none
typedef HFILE FileField;          // open local file; 0 or less = none
typedef BOOL FlagField;           // textMode, aborted
typedef INT StateField;           // the ControlState, -1 and 0 to 36
typedef INT CountField;           // lineLength
typedef UINT HostArgument;        // the host's last export argument, handed back as is
typedef int32_t ByteCount;        // bytesReceived: 32 bits in both builds
typedef DWORD TickField;          // a GetTickCount time

static_assert(sizeof(WindowField) == sizeof(UINT) && sizeof(SocketField) == sizeof(UINT) &&
                  sizeof(LookupField) == sizeof(UINT) && sizeof(FileField) == sizeof(UINT) &&
                  sizeof(FlagField) == sizeof(UINT) && sizeof(StateField) == sizeof(UINT) &&
                  sizeof(CountField) == sizeof(UINT) && sizeof(HostArgument) == sizeof(UINT),
              "handles, sockets, flags and states are as wide as the platform's UINT");
static_assert(sizeof(ByteCount) == 4 && sizeof(TickField) == 4,
              "byte counts and tick times are 32 bits in both builds");

const SocketField NO_SOCKET = (SocketField)-1;
const FileField NO_FILE = 0;

// ReadBlock's largest value, and the size of the one buffer all data reads land
// in: 4 MiB in the 32-bit door. In the 16-bit door the buffer shares DGROUP's
// 64 KiB with the seven sessions (39 KiB), the other data and the stack (8 KiB):
// 4 KiB is the largest power of two that leaves room for the door's data.
#if defined(ZENKO_WIN16)
enum { READ_BLOCK_LARGEST = 4096 };
#else
enum { READ_BLOCK_LARGEST = 4194304 };
#endif

// The local name of a transfer: 8.3 names in the 16-bit door, whose data
// segment has no room for more; the 32-bit door's LongNames keeps the remote
// name's shape, so its field is as wide as the remote name's. The keys LongNames
// and PlainErrors are read in the 32-bit door only: the 16-bit door has no room
// for their fields and texts.
#if defined(ZENKO_WIN16)
enum { LOCAL_NAME_WIDTH = 14, ROOMY_KEYS_BUILT = 0 };
#else
enum { LOCAL_NAME_WIDTH = 50, ROOMY_KEYS_BUILT = 1 };
#endif
