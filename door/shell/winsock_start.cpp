/*
 * Starts and cleans up WinSock through socketApi, turning a failure into false plus a readable
 * text.
 */
#include "shell/winsock_start.h"

#include "common/fixed_text.h"
#include "common/socket_error_name.h"
#include "ftp/socket_api.h"
#include "shell/session.h"

bool StartWinSock() {
  WSADATA data;
  if (socketApi.WSAStartup(MAKEWORD(1, 1), &data) != 0) {
    CopyText(messageText, "Could not initialise Windows Socket DLL");
    return false;
  }
  return true;
}

bool StopWinSock() {
  // WSACleanup fails while a blocking call is in progress, so that call is cancelled first.
  if (socketApi.WSAIsBlocking()) socketApi.WSACancelBlockingCall();
  if (socketApi.WSACleanup() == SOCKET_ERROR) {
    FormatText(messageText, sizeof messageText, "WSACleanup() caused error %s",
               SocketErrorName(socketApi.WSAGetLastError()));
    return false;
  }
  return true;
}
