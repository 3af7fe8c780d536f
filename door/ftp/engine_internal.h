// The engine's own pieces, shared by the socket window, the reply machine and
// the transfer files.
#pragma once
#include "shell/session.h"

// Private messages of the SocketWindow.
enum SocketWindowMessage {
  MSG_CONTROL_SOCKET = WM_USER + 1,  // WinSock events of the control socket
  MSG_LOOKUP_DONE = WM_USER + 2,     // the asynchronous host-name lookup ended
  MSG_CONNECT = WM_USER + 3,         // sent by the door: connect the control socket
  MSG_DATA_SOCKET = WM_USER + 4,     // WinSock events of the data socket
};

// Each event of the control connection reads at most this much, into a buffer
// of 256 bytes (the data connection reads ReadBlock bytes).
enum { RECEIVE_BLOCK = 246, RECEIVE_BUFFER_WIDTH = 256 };

// Creates the data socket of a listing or transfer, its receive buffer sized
// for ReadBlock; false with the error shown and logged.
bool CreateDataSocket(Session &session);
// Closes the socket if there is one and marks it as none.
void CloseSocketField(SocketField &socket);
// The one way a connection fails: both sockets closed, no lookup pending, a Show
// or download in progress ended as cancelled (partial file deleted), and the
// state CS_FAILED. The caller shows what went wrong.
void FailConnection(Session &session);

// Sends the text with one send; true on success, or with no socket (-1). On a
// failure messageText holds "Error %s from the send() function".
bool SendCommand(SocketField socket, const char *text);
void FeedReplyBytes(Session &session, const char *bytes, int count);
void SendQuit(Session &session);

// Called when a data connection is over or abandoned, and from WM_DESTROY.
void FinishTransfer(Session &session);
// The server's answer to RETR arrived: a transfer whose data connection has
// already closed ends now (refused: false, and the caller ends it as refused).
void RetrAnswered(Session &session, bool accepted);
// Creates (or truncates) a local file; true with localFile set.
bool OpenLocalFile(Session &session, const char *path);
// Closes localFile if one is open; it is then none (0).
void CloseLocalFile(Session &session);
// Closes localFile if open and deletes path; the operation's file is gone.
void DiscardLocalFile(Session &session, const char *path);
// Writes a received block to localFile; false when fewer bytes were stored.
bool WriteLocalFile(Session &session, const char *bytes, int count);
// The listing file of the node: Folder + LISTING_FILE_PATTERN, expanded by the host.
bool OpenListingFile(Session &session);
// MakeUniqueLocalName and creating localPath.
bool OpenTransferFile(Session &session);
