// bare-reader.exe: the platform's own cost of a download read the way the door
// reads one, with nothing of the door or the host around it. It logs in to an
// anonymous FTP server, asks for one file in binary type over a passive data
// connection, and then, for every WinSock event of the data socket, does what
// the door does: one recv of at most BLOCK bytes and the bytes written to the
// file (and on FD_CLOSE it reads until recv gives 0). Above 246 bytes the data
// socket's SO_RCVBUF is set before connect as the door sets it (twice the
// block, at most 4 MiB). With "pair" it also switches notifications off before
// and on after each event, the discipline the door had before. It prints one
// line: "bytes SECONDS", the time from RETR to the close.
//
//   bare-reader.exe HOST PORT REMOTE-NAME BLOCK LOCAL-FILE [pair]
//
// The control connection is plain blocking WinSock: it is not what is measured.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <winsock.h>

#include "common/fixed_text.h"
#include "common/read_decimal.h"

namespace {

enum { LARGEST_BLOCK = 4194304, DEFAULT_BLOCK = 246, REPLY_WIDTH = 1024, COMMAND_WIDTH = 300 };
const UINT MSG_DATA = WM_USER + 4;

char block[LARGEST_BLOCK];
SOCKET dataSocket = INVALID_SOCKET;
HANDLE localFile = INVALID_HANDLE_VALUE;
int blockSize = DEFAULT_BLOCK;
bool offOnPair = false;
long long received = 0;
bool finished = false;
bool failed = false;

int Fail(const char *what) {
  fprintf(stderr, "bare-reader: %s (error %d)\n", what, WSAGetLastError());
  return 1;
}

// Reads one reply (a multi-line one to its last line) and returns its code.
int ReadReply(SOCKET control, char (&reply)[REPLY_WIDTH]) {
  char line[REPLY_WIDTH];
  int length = 0;
  char code[4] = "";
  for (;;) {
    char c;
    if (recv(control, &c, 1, 0) != 1) return -1;
    if (c != '\n') {
      if (length < (int)sizeof line - 1) line[length++] = c;
      continue;
    }
    line[length] = '\0';
    length = 0;
    if (code[0] == '\0') CopyTextPart(code, sizeof code, line, 3);
    if (strncmp(line, code, 3) == 0 && line[3] != '-') {
      CopyText(reply, line);
      return (int)ReadDecimal(code);
    }
  }
}

int Command(SOCKET control, const char *text, char (&reply)[REPLY_WIDTH]) {
  char command[COMMAND_WIDTH];
  FormatText(command, sizeof command, "%s\r\n", text);
  if (send(control, command, (int)strlen(command), 0) == SOCKET_ERROR) return -1;
  return ReadReply(control, reply);
}

// The data port of a 227 reply: the last two of its six numbers.
bool PassivePort(const char *reply, u_short &port) {
  const char *open = strchr(reply, '(');
  if (!open) return false;
  long numbers[6];
  const char *at = open + 1;
  for (int i = 0; i < 6; i++) {
    numbers[i] = ReadDecimal(at);
    at = strchr(at, i < 5 ? ',' : ')');
    if (!at) return false;
    at++;
  }
  port = (u_short)(numbers[4] * 256 + numbers[5]);
  return true;
}

// One receive, as the door's: false when nothing more is to be read now.
bool ReceiveBlock() {
  int count = recv(dataSocket, block, blockSize, 0);
  if (count == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return false;
    failed = true;
    finished = true;
    return false;
  }
  if (count == 0) {
    finished = true;
    return false;
  }
  DWORD written = 0;
  if (!WriteFile(localFile, block, (DWORD)count, &written, 0) || written != (DWORD)count) {
    failed = true;
    finished = true;
    return false;
  }
  received += count;
  return true;
}

LRESULT CALLBACK DataWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MSG_DATA && (SOCKET)wParam == dataSocket) {
    if (offOnPair) WSAAsyncSelect(dataSocket, window, 0, 0);
    int event = WSAGETSELECTEVENT(lParam);
    if (event == FD_READ) {
      ReceiveBlock();
    } else if (event == FD_CLOSE) {
      while (!finished && ReceiveBlock()) {
      }
      finished = true;
    }
    if (!finished && offOnPair) WSAAsyncSelect(dataSocket, window, MSG_DATA, FD_READ | FD_CLOSE);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char **argv) {
  offOnPair = argc == 7 && strcmp(argv[6], "pair") == 0;
  if (argc != 6 && !offOnPair) {
    fputs("usage: bare-reader.exe HOST PORT REMOTE-NAME BLOCK LOCAL-FILE [pair]\n", stderr);
    return 2;
  }
  blockSize = (int)ReadDecimal(argv[4]);
  if (blockSize < 1 || blockSize > LARGEST_BLOCK) {
    fputs("bare-reader: BLOCK is 1 to 4194304\n", stderr);
    return 2;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return Fail("WSAStartup failed");

  struct sockaddr_in server;
  memset(&server, 0, sizeof server);
  server.sin_family = AF_INET;
  server.sin_addr.s_addr = inet_addr(argv[1]);
  server.sin_port = htons((u_short)ReadDecimal(argv[2]));
  SOCKET control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (control == INVALID_SOCKET ||
      connect(control, (const struct sockaddr *)&server, sizeof server) != 0)
    return Fail("cannot connect to the server");

  char reply[REPLY_WIDTH];
  char command[COMMAND_WIDTH];
  if (ReadReply(control, reply) != 220) return Fail("no greeting");
  int code = Command(control, "USER anonymous", reply);
  if (code == 331) code = Command(control, "PASS bench@", reply);
  if (code != 230) return Fail("login refused");
  if (Command(control, "TYPE I", reply) != 200) return Fail("TYPE I refused");
  u_short port = 0;
  if (Command(control, "PASV", reply) != 227 || !PassivePort(reply, port))
    return Fail("PASV refused");

  localFile = CreateFileA(argv[5], GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (localFile == INVALID_HANDLE_VALUE) return Fail("cannot create the local file");

  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = DataWindowProc;
  windowClass.hInstance = GetModuleHandleA(0);
  windowClass.lpszClassName = "BareReader";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("BareReader", "", 0, 0, 0, 0, 0, 0, 0, windowClass.hInstance, 0);
  if (!window) return Fail("cannot create the window");

  struct sockaddr_in dataAddress = server;
  dataAddress.sin_port = htons(port);
  dataSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (dataSocket != INVALID_SOCKET && blockSize > DEFAULT_BLOCK) {
    int buffer = blockSize * 2 < LARGEST_BLOCK ? blockSize * 2 : LARGEST_BLOCK;
    setsockopt(dataSocket, SOL_SOCKET, SO_RCVBUF, (const char *)&buffer, sizeof buffer);
  }
  if (dataSocket == INVALID_SOCKET ||
      connect(dataSocket, (const struct sockaddr *)&dataAddress, sizeof dataAddress) != 0)
    return Fail("cannot connect the data socket");

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  WSAAsyncSelect(dataSocket, window, MSG_DATA, FD_READ | FD_CLOSE);
  FormatText(command, sizeof command, "RETR %s\r\n", argv[3]);
  if (send(control, command, (int)strlen(command), 0) == SOCKET_ERROR)
    return Fail("cannot send RETR");

  MSG message;
  while (!finished && GetMessageA(&message, 0, 0, 0) > 0) DispatchMessageA(&message);
  QueryPerformanceCounter(&end);
  closesocket(dataSocket);
  CloseHandle(localFile);
  closesocket(control);
  WSACleanup();
  if (failed) return Fail("the download failed");
  double seconds = (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
  printf("%lld %.6f\n", received, seconds);
  return 0;
}
