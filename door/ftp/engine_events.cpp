#include "ftp/engine_events.h"

#include "common/host_commands.h"
#include "ftp/ftp_engine.h"

namespace {

void Ignore(Session &) {}
void IgnoreText(Session &, const char *) {}
void IgnoreKind(Session &, bool) {}

const EngineEvents SILENT = {IgnoreText, IgnoreText, Ignore,     Ignore,          Ignore,
                             Ignore,     IgnoreText, IgnoreKind, StoreAsReceived, IgnoreKind,
                             IgnoreKind, Ignore,     Ignore};

}  // namespace

const EngineEvents &EventsOf(const Session &session) {
  return session.events ? *session.events : SILENT;
}

void ShowStatus(Session &session, const char *line) { EventsOf(session).statusLine(session, line); }

void ShowAndLogMessage(Session &session) {
  ShowStatus(session, messageText);
  LogLine(session.nodeWindow, messageText);
}
