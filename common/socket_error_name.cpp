#include "common/socket_error_name.h"

#include <stddef.h>

#include "common/fixed_text.h"

namespace {

struct NamedCode {
  int code;
  const char *name;
};

const NamedCode NAMED_CODES[] = {
    {10004, "INTR"},           {10009, "BADF"},
    {10013, "ACCES"},          {10014, "FAULT"},
    {10022, "INVAL"},          {10024, "MFILE"},
    {10035, "WOULDBLOCK"},     {10036, "INPROGRESS"},
    {10037, "ALREADY"},        {10038, "NOTSOCK"},
    {10039, "DESTADDRREQ"},    {10040, "MSGSIZE"},
    {10041, "PROTOTYPE"},      {10042, "NOPROTOOPT"},
    {10043, "PROTONOSUPPORT"}, {10044, "SOCKTNOSUPPORT"},
    {10045, "OPNOTSUPP"},      {10046, "PFNOSUPPORT"},
    {10047, "AFNOSUPPORT"},    {10048, "ADDRINUSE"},
    {10049, "ADDRNOTAVAIL"},   {10050, "NETDOWN"},
    {10051, "NETUNREACH"},     {10052, "NETRESET"},
    {10053, "CONNABORTED"},    {10054, "CONNRESET"},
    {10055, "NOBUFS"},         {10056, "ISCONN"},
    {10057, "NOTCONN"},        {10058, "SHUTDOWN"},
    {10059, "TOOMANYREFS"},    {10060, "TIMEDOUT"},
    {10061, "CONNREFUSED"},    {10062, "LOOP"},
    {10063, "NAMETOOLONG"},    {10064, "HOSTDOWN"},
    {10065, "HOSTUNREACH"},    {10066, "NOTEMPTY"},
    {10067, "PROCLIM"},        {10068, "USERS"},
    {10069, "DQUOT"},          {10070, "STALE"},
    {10071, "REMOTE"},         {10091, "SYSNOTREADY"},
    {10092, "VERNOTSUPPORTED"}, {10093, "NOTINITIALISED"},
    {10094, "DISCON"},         {10101, "DISCON"},
    {10102, "NOMORE"},         {10103, "CANCELLED"},
    {10104, "INVALIDPROCTABLE"}, {10105, "INVALIDPROVIDER"},
    {10106, "PROVIDERFAILEDINIT"}, {10107, "SYSCALLFAILURE"},
    {10108, "SERVICE_NOT_FOUND"}, {10109, "TYPE_NOT_FOUND"},
    {10110, "NO_MORE"},        {10111, "CANCELLED"},
    {10112, "REFUSED"},
};

const char *const LOOKUP_NAMES[] = {"0", "HOST_NOT_FOUND", "TRY_AGAIN", "NO_RECOVERY",
                                    "NO_DATA"};

}  // namespace

SocketErrorText SocketErrorName(int code) {
  SocketErrorText name;
  if (code >= 11000 && code <= 11004) {
    CopyText(name.text, LOOKUP_NAMES[code - 11000]);
    return name;
  }
  for (size_t i = 0; i < sizeof NAMED_CODES / sizeof NAMED_CODES[0]; i++) {
    if (NAMED_CODES[i].code == code) {
      CopyText(name.text, NAMED_CODES[i].name);
      return name;
    }
  }
  bool inRange = code >= 10001 && code <= 10112;
  FormatText(name.text, sizeof name.text, "%d", inRange ? code - 10000 : code);
  return name;
}
