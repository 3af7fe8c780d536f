#include "ftp/partial_downloads.h"

#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "core/partial_note.h"
#include "ftp/file_api.h"
#include "shell/door_config.h"

static_assert((int)NOTE_SERVER_WIDTH >= (int)SERVER_NAME_WIDTH + 6 &&
                  (int)NOTE_DIRECTORY_WIDTH == (int)DIRECTORY_WIDTH &&
                  (int)NOTE_REMOTE_WIDTH == (int)REMOTE_NAME_WIDTH &&
                  (int)NOTE_LOCAL_WIDTH >= (int)LOCAL_NAME_WIDTH,
              "a note holds the session's fields whole");

namespace {

typedef char NotePath[LISTING_PATH_WIDTH];
typedef char NoteServer[NOTE_SERVER_WIDTH];

// The server with its port: another port of the same host is another server.
void ServerOf(const Session &session, NoteServer &server) {
  FormatText(server, sizeof server, "%s:%u", session.serverName, (unsigned)ntohs(session.port));
}

void NotePathOf(HWND node, NotePath &path) {
  CopyText(path, doorConfig.folder);
  AppendText(path, "PART|NODE#|.TXT");
  ExpandCodes(node, path, sizeof path);
}

void PartPathOf(const PartialNote &note, char (&path)[LOCAL_PATH_WIDTH]) {
  CopyText(path, doorConfig.folder);
  AppendText(path, note.local);
}

// The note at path; false when there is none or it cannot be read as one.
bool ReadNote(const char *path, PartialNote *note) {
  FileField file = fileApi.openToRead(path);
  if (file == NO_FILE) return false;
  char text[PARTIAL_NOTE_TEXT_WIDTH];
  int length = fileApi.read(file, text, (int)sizeof text - 1);
  fileApi.close(file);
  if (length <= 0) return false;
  text[length] = '\0';
  return ParsePartialNote(text, note);
}

// The length of the file at path, -1 when it cannot be opened.
long LengthOf(const char *path) {
  FileField file = fileApi.openToRead(path);
  if (file == NO_FILE) return -1;
  long length = fileApi.seekToEnd(file);
  fileApi.close(file);
  return length;
}

bool IsStale(const PartialNote &note) {
  long age = NoteAgeInDays(note, fileApi.today());
  return age < 0 || age > doorConfig.keepPartialDays;
}

// The note and the part it names.
void RemoveNoteAndPart(const char *notePath, const PartialNote *note) {
  if (note != 0) {
    char partPath[LOCAL_PATH_WIDTH];
    PartPathOf(*note, partPath);
    fileApi.remove(partPath);
  }
  fileApi.remove(notePath);
}

}  // namespace

void RemoveStalePartial(HWND node) {
  if (!doorConfig.resume) return;
  NotePath notePath;
  NotePathOf(node, notePath);
  if (!fileApi.exists(notePath)) return;
  PartialNote note;
  bool read = ReadNote(notePath, &note);
  if (read && !IsStale(note)) return;
  RemoveNoteAndPart(notePath, read ? &note : 0);
}

void FindPartialToResume(Session &session) {
  session.resumeFrom = 0;
  session.notedSize = -1;
  session.partialNoted = 0;
  if (!doorConfig.resume) return;
  NotePath notePath;
  NotePathOf(session.nodeWindow, notePath);
  PartialNote note;
  NoteServer server;
  ServerOf(session, server);
  if (!ReadNote(notePath, &note) ||
      !NoteNamesFile(note, server, session.directory, session.remoteName))
    return;
  char partPath[LOCAL_PATH_WIDTH];
  PartPathOf(note, partPath);
  if (IsStale(note) || note.bytes <= 0 || LengthOf(partPath) != note.bytes) {
    RemoveNoteAndPart(notePath, &note);
    return;
  }
  CopyText(session.localName, note.local);
  CopyText(session.localPath, partPath);
  session.resumeFrom = (ByteCount)note.bytes;
  session.notedSize = (ByteCount)note.size;
  session.partialNoted = 1;
}

bool KeepPartial(Session &session) {
  if (!doorConfig.resume || !session.fileMade || session.bytesReceived <= 0) return false;
  if (session.announcedSize >= 0 && session.bytesReceived > session.announcedSize) return false;
  NotePath notePath;
  NotePathOf(session.nodeWindow, notePath);
  PartialNote note;
  NoteServer server;
  ServerOf(session, server);
  // One kept part per node: the one before goes, unless it is this very file.
  if (ReadNote(notePath, &note) &&
      !NoteNamesFile(note, server, session.directory, session.remoteName))
    RemoveNoteAndPart(notePath, &note);
  CopyText(note.server, server);
  CopyText(note.directory, session.directory);
  CopyText(note.remote, session.remoteName);
  CopyText(note.local, session.localName);
  note.bytes = session.bytesReceived;
  note.size = session.announcedSize >= 0 ? session.announcedSize : session.notedSize;
  note.date = fileApi.today();
  char text[PARTIAL_NOTE_TEXT_WIDTH];
  FormatPartialNote(text, note);
  FileField file = fileApi.create(notePath);
  bool written = file != NO_FILE && fileApi.write(file, text, (int)strlen(text));
  if (file != NO_FILE) fileApi.close(file);
  if (!written) {
    fileApi.remove(notePath);
    return false;
  }
  session.partialNoted = 1;
  session.fileMade = 0;
  return true;
}

void ForgetPartial(Session &session) {
  if (!session.partialNoted) return;
  session.partialNoted = 0;
  NotePath notePath;
  NotePathOf(session.nodeWindow, notePath);
  fileApi.remove(notePath);
}
