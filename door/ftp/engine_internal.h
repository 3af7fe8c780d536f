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

// Sends the text with one send; true on success, or with no socket (-1). A
// failure is told by ShowSendError.
bool SendCommand(SocketField socket, const char *text);
// "Error %s from the send() function" of the last failed send, shown and logged.
void ShowSendError(Session &session);
void FeedReplyBytes(Session &session, const char *bytes, int count);
void SendQuit(Session &session);

// Ends a listing or transfer as it stands: complete, or, with aborted set,
// abandoned (a Show or download file deleted). Called when one is over or
// abandoned, and from WM_DESTROY.
void FinishTransfer(Session &session);
// Both the data connection's close and a final reply of success are in: the
// listing or transfer is complete, unless a download's bytes differ from the
// size its 150 named, which fails it as FailTransfer does.
void CompleteTransfer(Session &session);
// The server did not complete the listing or transfer under way (a refusal, a
// size that does not match): it ends as a cancelled one, with its data
// connection closed, its file deleted and nothing recorded; the control
// connection stays. The caller has shown why.
void FailTransfer(Session &session);
// Creates (or truncates) a local file; true with localFile set.
bool OpenLocalFile(Session &session, const char *path);
// Closes localFile if one is open; it is then none (0).
void CloseLocalFile(Session &session);
// Closes localFile if open and deletes path; the operation's file is gone.
void DiscardLocalFile(Session &session, const char *path);
// The listing file of the node: Folder + "LIST|NODE#|.CMD", expanded by the host.
bool OpenListingFile(Session &session);
// The file of a Show or download: MakeUniqueLocalName and creating localPath,
// or, for a download that goes on from the node's kept part, that part opened
// at its end with bytesReceived at its length.
bool OpenTransferFile(Session &session, bool download);
// A download's file that did not complete: kept as a part where Resume applies
// (never recorded or offered), otherwise deleted.
void EndUnfinishedDownload(Session &session);
// A download that cannot go on from its part starts from the first byte: the
// file is made empty again under its name. False when it cannot be made.
bool RestartLocalFile(Session &session);
// Sends the RETR of a Show or download on its open data connection.
void SendRetrieve(Session &session);
