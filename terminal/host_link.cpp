#include "host_link.h"

#include <stdio.h>
#include <string.h>

#include "client_library.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/link_messages.h"
#include "common/socket_error_name.h"
#include "core/file_places.h"
#include "terminal_window.h"

namespace {

SOCKET link = INVALID_SOCKET;
char downloadsFolder[FILE_PLACE_WIDTH];
unsigned long downloadsLimitMib;        // what the downloads of one visit may add up to
unsigned long long downloadsStored;     // bytes of downloads stored in this visit

// How many names beside a download's own are tried (NAME.1 to NAME.999).
enum { MOST_NAMES_BESIDE = 999 };

// What goes to the host: hellos, frames and the end, each under 300 bytes.
unsigned char output[65536];
size_t outputLength;

// What comes from the host: up to one whole message of the largest kind.
unsigned char input[LINK_HEADER_LENGTH + LINK_TO_TERMINAL_MAX];
size_t inputLength;

void CloseLink() {
  if (link == INVALID_SOCKET) return;
  closesocket(link);
  link = INVALID_SOCKET;
}

void LinkLost(const char *why) {
  CloseLink();
  SessionOver(why);
}

void Flush() {
  while (outputLength > 0 && link != INVALID_SOCKET) {
    int sent = send(link, (const char *)output, (int)outputLength, 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;  // FD_WRITE brings the rest
      return LinkLost("The link to the BBS was lost.");
    }
    memmove(output, output + sent, outputLength - (size_t)sent);
    outputLength -= (size_t)sent;
  }
}

void Queue(LinkKind kind, const char *body) {
  size_t length = strlen(body);
  if (link == INVALID_SOCKET || outputLength + LINK_HEADER_LENGTH + length > sizeof output) return;
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, kind, (uint32_t)length);
  memcpy(output + outputLength, header, sizeof header);
  memcpy(output + outputLength + sizeof header, body, length);
  outputLength += sizeof header + length;
  Flush();
}

// Every folder of the path that is not there yet, so that a listing can land at
// the door's path in the caller's own drive.
void MakeFolders(const char *path) {
  char folder[FILE_PLACE_WIDTH];
  for (const char *at = strchr(path, '\\'); at; at = strchr(at + 1, '\\')) {
    if (at == path || at[-1] == ':' || at[-1] == '.') continue;
    CopyTextPart(folder, sizeof folder, path, (size_t)(at - path));
    CreateDirectoryA(folder, NULL);
  }
}

// The message's data as the whole of file, which is closed; false when it is
// not open or not every byte is written.
bool WriteWholeFile(HANDLE file, const LinkMessage &message) {
  DWORD written = 0;
  bool stored = file != INVALID_HANDLE_VALUE &&
                WriteFile(file, message.data, (DWORD)message.dataLength, &written, NULL) &&
                written == message.dataLength;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return stored;
}

void StoreFile(const LinkMessage &message) {
  char name[LINK_TEXT_MAX + 1];
  CopyTextPart(name, sizeof name, (const char *)message.name, message.nameLength);
  char path[FILE_PLACE_WIDTH];
  if (!FilePlace(name, path)) {
    printf("zenko-term: refused the file \"%s\" from the BBS: only the server list ZENKO2.INI "
           "and listings LISTn.CMD are stored\n", name);
    fflush(stdout);
    return;
  }
  MakeFolders(path);
  bool stored = WriteWholeFile(
      CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL),
      message);
  printf(stored ? "zenko-term: stored %s (%lu bytes)\n" : "zenko-term: could not store %s\n",
         path, (unsigned long)message.dataLength);
  fflush(stdout);
}

// A new file at path, or, when a file of that name is there, at the first free
// one of path.1, path.2 and on, which path then holds: an earlier download is
// never replaced.
HANDLE CreateBeside(char (&path)[FILE_PLACE_WIDTH]) {
  char own[FILE_PLACE_WIDTH];
  CopyText(own, path);
  for (unsigned number = 0; number <= MOST_NAMES_BESIDE; number++) {
    if (number > 0 && !FormatText(path, sizeof path, "%s.%u", own, number)) break;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  CopyText(path, own);
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// A download for the caller: into the downloads folder under the file rule,
// beside a file of the same name, within the visit's total, and the caller is
// told where it went (window and console).
void StoreDownload(const LinkMessage &message) {
  char name[LINK_TEXT_MAX + 1];
  CopyTextPart(name, sizeof name, (const char *)message.name, message.nameLength);
  char path[FILE_PLACE_WIDTH];
  char text[FILE_PLACE_WIDTH + 64];
  if (!DownloadPlace(name, (unsigned long)message.dataLength, downloadsFolder, path)) {
    FormatText(text, sizeof text, "Refused a download from the BBS: \"%s\" (%lu bytes) is not a "
               "bare 8.3 name of at most %lu bytes.", name, (unsigned long)message.dataLength,
               (unsigned long)DOWNLOAD_SIZE_MAX);
    ShowTerminalState(text);
    return;
  }
  unsigned long long limit = (unsigned long long)downloadsLimitMib << 20;
  if (downloadsStored + message.dataLength > limit) {
    FormatText(text, sizeof text, "Refused a download from the BBS: %s (%lu bytes) would take "
               "this visit's downloads past %lu MiB (--downloads-limit).", name,
               (unsigned long)message.dataLength, downloadsLimitMib);
    ShowTerminalState(text);
    return;
  }
  CreateDirectoryA(downloadsFolder, NULL);
  HANDLE file = CreateBeside(path);
  bool opened = file != INVALID_HANDLE_VALUE;
  bool stored = WriteWholeFile(file, message);
  if (opened && !stored) DeleteFileA(path);
  if (stored) downloadsStored += message.dataLength;
  char full[FILE_PLACE_WIDTH];
  if (!stored || GetFullPathNameA(path, sizeof full, full, NULL) == 0) CopyText(full, path);
  if (stored)
    FormatText(text, sizeof text, "Downloaded %s (%lu bytes) to %s", name,
               (unsigned long)message.dataLength, full);
  else
    FormatText(text, sizeof text, "Could not store the download %s in %s (error %lu)", name,
               downloadsFolder, GetLastError());
  ShowTerminalState(text);
}

// Acts on one message; false when the link has ended.
bool Deliver(const LinkMessage &message) {
  char text[FRAME_TEXT_WIDTH];
  switch (message.kind) {
    case LINK_FRAME:
      LinkBodyText(message, text, sizeof text);
      FrameToClient(text);
      return true;
    case LINK_FILE: StoreFile(message); return true;
    case LINK_DOWNLOAD: StoreDownload(message); return true;
    case LINK_END:
      LinkBodyText(message, text, sizeof text);
      CloseLink();
      SessionOver(text[0] ? text : "The BBS has ended the session.");
      return false;
    default:
      LinkLost("The BBS sent something that is not a message of the link.");
      return false;
  }
}

void ReadLink() {
  for (;;) {
    int got = recv(link, (char *)input + inputLength, (int)(sizeof input - inputLength), 0);
    if (got == 0) return LinkLost("The link to the BBS was lost.");
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;
      return LinkLost("The link to the BBS was lost.");
    }
    inputLength += (size_t)got;
    for (;;) {
      LinkMessage message;
      size_t used;
      const char *why;
      LinkParse parse = ParseLinkMessage(input, inputLength, LINK_TO_TERMINAL_MAX, &message,
                                         &used, &why);
      if (parse == LINK_INCOMPLETE) break;
      if (parse == LINK_BAD) return LinkLost("The BBS sent something that is not a message of the link.");
      // The message points into input: act on it before the bytes move.
      if (!Deliver(message)) return;
      memmove(input, input + used, inputLength - used);
      inputLength -= used;
    }
  }
}

}  // namespace

bool ConnectToHost(unsigned long address, unsigned short port, const char *callerName,
                   const char *downloads, unsigned long downloadsLimit, char *why,
                   size_t width) {
  downloadsLimitMib = downloadsLimit;
  downloadsStored = 0;
  if (!CopyText(downloadsFolder, downloads)) {
    CopyText(why, width, "the downloads folder's path is too long");
    return false;
  }
  link = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  peer.sin_port = htons(port);
  if (link == INVALID_SOCKET || connect(link, (sockaddr *)&peer, sizeof peer) != 0) {
    FormatText(why, width, "cannot reach the BBS (WinSock error %s)",
               SocketErrorName(WSAGetLastError()));
    CloseLink();
    return false;
  }
  WSAAsyncSelect(link, terminalWindow, WM_LINK_EVENT, FD_READ | FD_WRITE | FD_CLOSE);
  Queue(LINK_HELLO, callerName);
  return true;
}

void SendFrameToHost(const char *frameText) { Queue(LINK_FRAME, frameText); }

void LeaveHost(const char *reason) {
  Queue(LINK_END, reason);
  CloseLink();
}

void LinkEvent(WPARAM socket, LPARAM event) {
  if ((SOCKET)socket != link) return;
  switch (WSAGETSELECTEVENT(event)) {
    case FD_WRITE: return Flush();
    // Wine may report the close while data is still unread: read to the end.
    case FD_READ:
    case FD_CLOSE: return ReadLink();
  }
}
