// The local files of listings and transfers in the transfer folder, the end of a
// transfer (complete, abandoned or failed by the server), and the download log.
#include <string.h>

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "core/download_record.h"
#include "core/local_names.h"
#include "ftp/control_state.h"
#include "ftp/engine_events.h"
#include "ftp/engine_internal.h"
#include "ftp/file_api.h"
#include "ftp/partial_downloads.h"
#include "shell/door_config.h"

namespace {

bool FileOrFolderExists(const char *path, void *) { return fileApi.exists(path); }

bool WriteAll(FileField file, const char *text) {
  return fileApi.write(file, text, (int)strlen(text));
}

// Appends the three lines of a completed download to the log named by Listing;
// nothing happens when it cannot be opened (Listing empty or not writable).
void AppendDownloadRecord(Session &session) {
  if (doorConfig.listing[0] == '\0') return;
  FileField log = fileApi.openToAppend(doorConfig.listing);
  if (log == NO_FILE) return;
  RecordDate date = fileApi.today();
  char callerName[RECORD_LINE_WIDTH];
  CopyText(callerName, "|NAME|");
  ExpandCodes(session.nodeWindow, callerName, sizeof callerName);
  DownloadRecord record;
  FormatDownloadRecord(&record, session.localName, session.bytesReceived, date,
                       session.remoteName, session.serverName, session.directory, callerName);
  WriteAll(log, record.lines[0]);
  WriteAll(log, record.lines[1]);
  WriteAll(log, record.lines[2]);
  fileApi.close(log);
}

}  // namespace

bool CurrentFileExists(const Session &session, const char *path) {
  return session.fileMade && FileOrFolderExists(path, 0);
}

void DeleteCurrentFile(Session &session, const char *path) {
  if (session.fileMade) fileApi.remove(path);
  session.fileMade = 0;
}

bool OpenLocalFile(Session &session, const char *path) {
  // Read-write, binary, created or truncated; others may read it while it grows.
  session.localFile = fileApi.create(path);
  if (session.localFile == NO_FILE) return false;
  session.fileMade = 1;
  return true;
}

void CloseLocalFile(Session &session) {
  if (session.localFile > 0) fileApi.close(session.localFile);
  session.localFile = NO_FILE;
}

// The close must come first: the file was opened without delete sharing, so Windows would refuse
// to delete it while the handle is open.
void DiscardLocalFile(Session &session, const char *path) {
  CloseLocalFile(session);
  DeleteCurrentFile(session, path);
}

bool WriteLocalFile(Session &session, const char *bytes, int count) {
  if (session.localFile <= 0) return false;
  return fileApi.write(session.localFile, bytes, count);
}

bool StoreAsReceived(Session &session, const char *bytes, int count) {
  return count == 0 || WriteLocalFile(session, bytes, count);
}

bool OpenListingFile(Session &session) {
  CopyText(session.listingPath, doorConfig.folder);
  AppendText(session.listingPath, "LIST|NODE#|.CMD");
  // Expansion runs over the joined path, so codes written in Folder are expanded along with the
  // node code.
  ExpandCodes(session.nodeWindow, session.listingPath, sizeof session.listingPath);
  return OpenLocalFile(session, session.listingPath);
}

namespace {

// The local name and path of a Show or download: 8.3, or with LongNames the
// remote name's own shape.
bool MakeTransferName(Session &session) {
  if (doorConfig.longNames)
    return MakeUniqueLongName(session.remoteName, doorConfig.folder, session.localName,
                              sizeof session.localName, session.localPath, LOCAL_PATH_WIDTH,
                              FileOrFolderExists, 0);
  char shortName[SHORT_NAME_WIDTH];
  if (!MakeUniqueLocalName(session.remoteName, doorConfig.folder, shortName, session.localPath,
                           LOCAL_PATH_WIDTH, FileOrFolderExists, 0))
    return false;
  CopyText(session.localName, shortName);
  return true;
}

}  // namespace

bool OpenTransferFile(Session &session, bool download) {
  if (download) FindPartialToResume(session);
  if (session.resumeFrom > 0) {
    session.localFile = fileApi.openToAppend(session.localPath);
    if (session.localFile == NO_FILE) return false;
    session.fileMade = 1;
    session.bytesReceived = session.resumeFrom;
    return true;
  }
  return MakeTransferName(session) && OpenLocalFile(session, session.localPath);
}

void EndUnfinishedDownload(Session &session) {
  CloseLocalFile(session);
  if (KeepPartial(session)) return;
  DeleteCurrentFile(session, session.localPath);
  ForgetPartial(session);
}

bool RestartLocalFile(Session &session) {
  CloseLocalFile(session);
  session.resumeFrom = 0;
  session.bytesReceived = 0;
  return OpenLocalFile(session, session.localPath);
}

void FinishTransfer(Session &session) {
  const EngineEvents &events = EventsOf(session);
  int state = session.state;
  bool shown = IsListingInProgress(state) || IsShowInProgress(state);
  if (shown && session.localFile > 0) events.storeShownData(session, 0, 0);
  CloseLocalFile(session);
  if (IsListingInProgress(state)) {
    SetControlState(session, CS_LIST_DONE);
    if (CurrentFileExists(session, session.listingPath)) events.listingReady(session);
  } else if (IsShowInProgress(state)) {
    SetControlState(session, CS_SHOW_DONE);
    if (session.aborted) DeleteCurrentFile(session, session.localPath);
    if (CurrentFileExists(session, session.localPath)) events.fileReceived(session, false);
  } else if (IsDownloadInProgress(state)) {
    SetControlState(session, CS_DOWNLOAD_DONE);
    if (session.aborted) EndUnfinishedDownload(session);
    events.downloadEnded(session);
    if (CurrentFileExists(session, session.localPath)) {
      events.fileReceived(session, true);
      char logText[RECORD_LINE_WIDTH];
      FormatTransferredLine(logText, sizeof logText, session.remoteName);
      LogLine(session.nodeWindow, logText);
      AppendDownloadRecord(session);
      ForgetPartial(session);
    }
  } else if (!IsOperationDone(state)) {
    SetControlState(session, CS_IDLE);
  }
}

void CompleteTransfer(Session &session) {
  // A download that the 150 gave a size for is whole only at that size: fewer
  // bytes are a cut file, more are not the file that was announced.
  bool sized = session.state == CS_DOWNLOAD_RECEIVING && session.announcedSize >= 0;
  if (!session.aborted && sized && session.bytesReceived != session.announcedSize) {
    FormatText(messageText, sizeof messageText,
               "Error: the server announced %ld bytes and sent %ld", (long)session.announcedSize,
               (long)session.bytesReceived);
    ShowAndLogMessage(session);
    FailTransfer(session);
    return;
  }
  FinishTransfer(session);
}

void FailTransfer(Session &session) {
  ControlState done = OperationDoneState(session.state);
  CloseSocketField(session.dataSocket);
  if (done != CS_LIST_DONE) session.aborted = 1;
  // The one place where a transfer that the server did not complete loses its
  // part (a download keeps it where Resume applies); a listing's file goes too,
  // so that no half listing is shown.
  if (done == CS_DOWNLOAD_DONE)
    EndUnfinishedDownload(session);
  else
    DiscardLocalFile(session, done == CS_LIST_DONE ? session.listingPath : session.localPath);
  SetControlState(session, done);
  if (done == CS_DOWNLOAD_DONE) EventsOf(session).downloadEnded(session);
}
