/*
 * Passes engine news to whichever front end a session has, and words the failures. Error texts are
 * built in the shared messageText, then shown and logged by ShowAndLogMessage, so it must be
 * filled before that call. The plain explanation follows as a status line only and does not reach
 * the log.
 */
#include "ftp/engine_events.h"

#include "common/fixed_text.h"
#include "common/host_commands.h"
#include "common/socket_error_name.h"
#include "core/plain_errors.h"
#include "ftp/ftp_engine.h"
#include "shell/door_config.h"

namespace {

void Ignore(Session &) {}
void IgnoreText(Session &, const char *) {}
void IgnoreKind(Session &, bool) {}

// Filled by position, so the order must follow EngineEvents. StoreAsReceived sits in the ninth
// slot, storeShownData, which has to return a result.
const EngineEvents SILENT = {IgnoreText, IgnoreText, Ignore,     Ignore,          Ignore,
                             Ignore,     IgnoreText, IgnoreKind, StoreAsReceived, IgnoreKind,
                             IgnoreKind, Ignore,     Ignore};

}  // namespace

const EngineEvents &EventsOf(const Session &session) {
  // Never null, so callers can call a slot without testing for a front end.
  return session.events ? *session.events : SILENT;
}

void ShowStatus(Session &session, const char *line) { EventsOf(session).statusLine(session, line); }

void ShowAndLogMessage(Session &session) {
  ShowStatus(session, messageText);
  LogLine(session.nodeWindow, messageText);
}

void ShowSocketError(Session &session, const char *format, int code, bool dataConnection) {
  // format needs exactly one string placeholder, for the error's name.
  FormatText(messageText, sizeof messageText, format, SocketErrorName(code));
  ShowAndLogMessage(session);
  // A buffer of its own leaves the logged line in messageText intact.
  char plain[MESSAGE_TEXT_WIDTH];
  if (doorConfig.plainErrors &&
      ExplainSocketError(plain, sizeof plain, code,
                         {session.serverName, ntohs(session.port), dataConnection}))
    ShowStatus(session, plain);
}

void ShowSilentServer(Session &session) {
  FormatText(messageText, sizeof messageText, "no answer from the server in %d seconds",
             doorConfig.replyTimeout);
  ShowAndLogMessage(session);
  char plain[MESSAGE_TEXT_WIDTH];
  if (doorConfig.plainErrors && ExplainSilentServer(plain, sizeof plain, doorConfig.replyTimeout))
    ShowStatus(session, plain);
}
