/*
 * Builds the constant WinSock table and its replaceable copy.
 */
#include "ftp/socket_api.h"

// Entries match members by position; swapping WSACleanup and WSAGetLastError would still compile.
const SocketApi realSocketApi = {
    WSAStartup,    WSACleanup, WSAIsBlocking,  WSACancelBlockingCall, WSAGetLastError,
    socket,        closesocket, setsockopt,    connect,               send,
    recv,          WSAAsyncSelect, WSAAsyncGetHostByName, WSACancelAsyncRequest, inet_addr,
};

SocketApi socketApi = realSocketApi;
