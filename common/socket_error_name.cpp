/*
 * Turns a socket error number into a short text by trying fixed names first and falling back to
 * decimals. Codes from 10001 to 10112 are answered from constant tables, as are 11000 to 11004, so
 * those pointers keep their text. Any other code is formatted into one of a few shared buffers
 * used in rotation, and that text lasts only until its buffer comes round again.
 */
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

// Indexed by code - 11000, so the order matters: 11002 gives "TRY_AGAIN".
const char *const LOOKUP_NAMES[] = {"0", "HOST_NOT_FOUND", "TRY_AGAIN", "NO_RECOVERY",
                                    "NO_DATA"};

// The unnamed codes of 10001 to 10112 are written as the decimal of code - 10000;
// kept as a table of texts so the result never depends on a shared buffer.
struct NumericNames {
  // Rows are indexed by code - 10000, so row 0 is never looked up; three digits and the NUL fill a
  // row.
  char text[113][4];
  NumericNames() {
    for (int n = 1; n <= 112; n++) {
      int i = 0;
      if (n >= 100) text[n][i++] = (char)('0' + n / 100);
      // The % 10 drops the hundreds: 105 gives 10, then 0, so its middle zero is kept.
      if (n >= 10) text[n][i++] = (char)('0' + n / 10 % 10);
      text[n][i++] = (char)('0' + n % 10);
      text[n][i] = '\0';
    }
  }
};

const NumericNames NUMERIC_NAMES;

// Codes outside 10001 to 11004 (a platform's own, or none at all).
enum { OTHER_NUMBER_BUFFERS = 4 };
// A fifth such code overwrites the text of the first.
char otherNumbers[OTHER_NUMBER_BUFFERS][SOCKET_ERROR_NAME_WIDTH];
unsigned nextOtherNumber;

}  // namespace

const char *SocketErrorName(int code) {
  // Must precede the range test below, which would turn these codes into plain decimals.
  if (code >= 11000 && code <= 11004) return LOOKUP_NAMES[code - 11000];
  // Keeps code - 10000 within rows 1 to 112 for the final lookup.
  if (code < 10001 || code > 10112) {
    char *text = otherNumbers[nextOtherNumber++ % OTHER_NUMBER_BUFFERS];
    FormatText(text, SOCKET_ERROR_NAME_WIDTH, "%d", code);
    return text;
  }
  for (size_t i = 0; i < sizeof NAMED_CODES / sizeof NAMED_CODES[0]; i++) {
    if (NAMED_CODES[i].code == code) return NAMED_CODES[i].name;
  }
  // Reached only when no entry matched: 10012 gives "12".
  return NUMERIC_NAMES.text[code - 10000];
}
