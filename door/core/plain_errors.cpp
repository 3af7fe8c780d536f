#include "core/plain_errors.h"

#include "common/fixed_text.h"

namespace {

enum { PLACE_WIDTH = 80 };

struct Explanation {
  int code;
  const char *words;  // "%s" where the place called is named
  bool namesServer;
};

const Explanation EXPLANATIONS[] = {
    {10004, "The network call was interrupted.", false},
    {10009, "The connection was already closed.", false},
    {10013, "This BBS may not make that connection.", false},
    {10014, "The network call was given a bad address.", false},
    {10022, "The network call was given a value it cannot use.", false},
    {10024, "This BBS has too many connections open; try again later.", false},
    {10035, "The network was not ready; try again.", false},
    {10036, "A network call was still under way.", false},
    {10037, "The connection is already being made.", false},
    {10038, "The connection was already closed.", false},
    {10039, "No server was named for the connection.", false},
    {10040, "What was sent did not fit into one network message.", false},
    {10041, "This network does not carry that kind of connection.", false},
    {10042, "This network does not have that option.", false},
    {10043, "This network does not speak that protocol.", false},
    {10044, "This network does not offer that kind of connection.", false},
    {10045, "This network cannot do that with a connection.", false},
    {10046, "This network does not speak that protocol family.", false},
    {10047, "This network does not use that kind of address.", false},
    {10048, "The local port is already in use; try again.", false},
    {10049, "That address does not belong to a machine this BBS can reach.", false},
    {10050, "This BBS's network is down.", false},
    {10051, "No network path leads to %s.", true},
    {10052, "The network dropped the connection while it was idle.", false},
    {10053, "This BBS gave up the connection.", false},
    {10054, "The server broke off the connection.", false},
    {10055, "This BBS has no network buffers left; try again later.", false},
    {10056, "The connection was already made.", false},
    {10057, "The connection is not made yet, or was already lost.", false},
    {10058, "The connection was already shut down.", false},
    {10059, "Too many references to one connection.", false},
    {10060, "%s did not answer the call in time.", true},
    {10061, "Nothing is listening at %s.", true},
    {10062, "A name led round in a circle.", false},
    {10063, "A name was too long for the network.", false},
    {10064, "%s is down.", true},
    {10065, "No way to %s was found.", true},
    {10066, "A folder was not empty.", false},
    {10067, "This BBS runs too many network programs at once.", false},
    {10068, "Too many users are on this BBS's network.", false},
    {10069, "Disk quota exceeded.", false},
    {10070, "A file handle went stale.", false},
    {10071, "A path reached too far.", false},
    {10091, "This BBS's network is not ready.", false},
    {10092, "This BBS's network does not speak the version the door needs.", false},
    {10093, "The network was not started for this caller.", false},
    {10094, "The server is closing the connection.", false},
    {10101, "The server is closing the connection.", false},
    {10102, "No more answers to the name lookup.", false},
    {10103, "The network call was cancelled.", false},
    {10104, "This BBS's network setup is damaged.", false},
    {10105, "This BBS's network setup is damaged.", false},
    {10106, "This BBS's network could not start.", false},
    {10107, "This BBS's network failed a system call.", false},
    {10108, "That network service is not known.", false},
    {10109, "That kind of network service is not known.", false},
    {10110, "No more answers to the name lookup.", false},
    {10111, "The network call was cancelled.", false},
    {10112, "The name server refused to answer.", false},
    {11001, "No host of that name was found.", false},
    {11002, "The name server did not answer in time; try again later.", false},
    {11003, "The name server failed for good.", false},
    {11004, "That name has no address.", false},
};

}  // namespace

bool ExplainSocketError(char *text, size_t width, int code, const CalledPlace &called) {
  text[0] = '\0';
  for (const Explanation &e : EXPLANATIONS) {
    if (e.code != code) continue;
    if (e.namesServer) {
      char place[PLACE_WIDTH];
      if (called.dataConnection)
        FormatText(place, sizeof place, "%s's data port", called.server);
      else
        FormatText(place, sizeof place, "%s port %u", called.server, called.port);
      FormatText(text, width, e.words, place);
    }
    else
      CopyText(text, width, e.words);
    return true;
  }
  // The codes that WinSock defines but gives no name.
  if (code < 10001 || code > 10112) return false;
  FormatText(text, width, "The network reported a fault it has no name for (%d).", code);
  return true;
}

bool ExplainSilentServer(char *text, size_t width, int seconds) {
  FormatText(text, width, "The server did not answer in %d seconds.", seconds);
  return true;
}
