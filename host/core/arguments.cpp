/*
 * Turns the command line into a filled HostOptions, or into one line of error text. Defaults go in
 * first, then the arguments are taken from left to right, looked up by exact name in a constant
 * table whose rows say how the value is read and which field it lands in. Setters for the kinds of
 * value check the text, write through the row's pointers to members, and word the message on
 * failure. The first bad argument ends the run, so options can then hold a mix of defaults and
 * values already read. The address parser can also be called by itself.
 */
#include "arguments.h"

#include <string.h>

#include "common/fixed_text.h"

// The defaults and the limit of 32 nodes are written out here as plain text, so a change to the
// HOST_DEFAULT_ values, HOST_MAX_NODES or SetDefaults has to be made here as well.
const char HOST_USAGE[] =
    "usage: zenko-host.exe [options]\n"
    "  --door PATH        the door DLL (default: zenko32.dll beside this program)\n"
    "  --telnet ADDR:PORT where text callers connect (default: 127.0.0.1:2323)\n"
    "  --gui ADDR:PORT    where graphical terminals connect (default: 127.0.0.1:2324)\n"
    "  --nodes N          callers inside at once, 1 to 32 (default: 8)\n"
    "  --text DIR         where ShowFile finds a bare file name\n"
    "                     (default: the text folder of the source tree)\n"
    "  --log FILE         the host log (default: zenko-host.log)\n"
    "  --send zmodem|outbox  how SendFile delivers: by ZMODEM to the caller, or into\n"
    "                     a folder per caller under --outbox (default: zmodem)\n"
    "  --outbox DIR       the folders of --send outbox (default: outbox)\n"
    "  --sz PATH          lrzsz's sz, a Linux path (default: /usr/bin/sz)\n"
    "  --dial-up-wait S   seconds RunDialUp waits for its command (default: 120)\n"
    "  --paging on|off    ShowFile stops after each screenful of the caller's window\n"
    "                     and asks to go on (default: on)\n"
    "  --send-again on|off  after a ZMODEM send that broke off or was cancelled, ask\n"
    "                     the caller to send it again, resumed where it broke (default: off)\n"
    "  --idle-limit S     seconds a text caller may leave the host waiting for a key\n"
    "                     before the call ends, warned a minute before (default: 600)\n"
    "  --link-wait S      seconds a graphical terminal may take none of the output\n"
    "                     that waits for it before its link is dropped (default: 120)\n"
    "  --help             this text\n";

namespace {

// Reads a whole decimal number in [low, high]; nothing but digits is allowed.
bool ParseNumber(const char *text, size_t length, long low, long high, long &value) {
  // Nine digits at most keep the sum within a 32-bit long: 999999999 still fits, while a longer
  // run could overflow before the range check. Leading zeros count towards the nine.
  if (length == 0 || length > 9) return false;
  long result = 0;
  for (size_t i = 0; i < length; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  // The caller's value is written after every check has passed, so a refused number leaves it as
  // it was.
  if (result < low || result > high) return false;
  value = result;
  return true;
}

// Takes the text up to its terminator, so "80x" or a trailing space is refused.
bool ParseWholeNumber(const char *text, long low, long high, long &value) {
  return ParseNumber(text, strlen(text), low, high, value);
}

// What an option sets, and so how its value is read.
enum OptionKind {
  OPTION_HELP,     // no value
  OPTION_PATH,     // a path into a field
  OPTION_ADDRESS,  // ADDR:PORT into an address and its port
  OPTION_NUMBER,   // a whole number from 1 to most, which counts `what`
  OPTION_SEND,     // zmodem or outbox
  OPTION_SWITCH,   // on or off into a flag
};

// One row of the option table. The kind decides which of the pointers to members SetOption
// follows; those that don't belong to the kind are null. The builders below fill the fields by
// position, so a new or moved field means changing all of them.
struct Option {
  const char *name;
  OptionKind kind;
  char (HostOptions::*path)[HOST_PATH_WIDTH];
  unsigned char (HostOptions::*address)[4];
  unsigned short HostOptions::*port;
  int HostOptions::*number;
  int most;
  const char *what;
  bool HostOptions::*flag;
};

constexpr Option Path(const char *name, char (HostOptions::*path)[HOST_PATH_WIDTH]) {
  return {name, OPTION_PATH, path, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
}
constexpr Option Address(const char *name, unsigned char (HostOptions::*address)[4],
                         unsigned short HostOptions::*port) {
  return {name, OPTION_ADDRESS, nullptr, address, port, nullptr, 0, nullptr, nullptr};
}
constexpr Option Number(const char *name, int HostOptions::*number, int most, const char *what) {
  return {name, OPTION_NUMBER, nullptr, nullptr, nullptr, number, most, what, nullptr};
}
// For options without a field in the row: --help stores nothing, and --send is written to its
// field by SetOption itself.
constexpr Option Word(const char *name, OptionKind kind) {
  return {name, kind, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
}
constexpr Option Switch(const char *name, bool HostOptions::*flag) {
  return {name, OPTION_SWITCH, nullptr, nullptr, nullptr, nullptr, 0, nullptr, flag};
}

// The order of rows doesn't matter as long as the names differ, because a name has to match in
// full.
const Option OPTIONS[] = {
    Path("--door", &HostOptions::door),
    Address("--telnet", &HostOptions::address, &HostOptions::port),
    Address("--gui", &HostOptions::guiAddress, &HostOptions::guiPort),
    Number("--nodes", &HostOptions::nodes, HOST_MAX_NODES, "a number"),
    Path("--text", &HostOptions::textFolder),
    Path("--log", &HostOptions::log),
    Path("--outbox", &HostOptions::outbox),
    Number("--dial-up-wait", &HostOptions::dialUpWait, HOST_MAX_DIAL_UP_WAIT, "seconds"),
    Word("--send", OPTION_SEND),
    Path("--sz", &HostOptions::sz),
    Switch("--paging", &HostOptions::paging),
    Word("--help", OPTION_HELP),
    Number("--idle-limit", &HostOptions::idleLimit, HOST_MAX_IDLE_LIMIT, "seconds"),
    Number("--link-wait", &HostOptions::linkWait, HOST_MAX_LINK_WAIT, "seconds"),
    Switch("--send-again", &HostOptions::sendAgain),
};

// Clearing everything first gives the remaining defaults: door and textFolder are empty, sendAgain
// is off, and the two middle bytes of both addresses are 0, which makes them 127.0.0.1.
void SetDefaults(HostOptions &options) {
  memset(&options, 0, sizeof options);
  options.address[0] = 127;
  options.address[3] = 1;
  options.port = HOST_DEFAULT_PORT;
  options.guiAddress[0] = 127;
  options.guiAddress[3] = 1;
  options.guiPort = HOST_DEFAULT_GUI_PORT;
  options.nodes = HOST_DEFAULT_NODES;
  options.dialUpWait = HOST_DEFAULT_DIAL_UP_WAIT;
  options.idleLimit = HOST_DEFAULT_IDLE_LIMIT;
  options.linkWait = HOST_DEFAULT_LINK_WAIT;
  CopyText(options.log, "zenko-host.log");
  CopyText(options.outbox, "outbox");
  options.send = SEND_ZMODEM;
  options.paging = true;
  CopyText(options.sz, "/usr/bin/sz");
}

// The match is exact, so "ON" or "1" is refused and the flag keeps its value.
bool SetSwitch(bool &flag, const char *name, const char *value, char *error, size_t errorWidth) {
  if (strcmp(value, "on") != 0 && strcmp(value, "off") != 0) {
    FormatText(error, errorWidth, "%s wants on or off, not \"%s\"", name, value);
    return false;
  }
  flag = strcmp(value, "on") == 0;
  return true;
}

bool SetPath(char (&path)[HOST_PATH_WIDTH], const char *name, const char *value, char *error,
             size_t errorWidth) {
  // An empty value can come from "--log=" or a quoted empty argument. It is refused here because
  // an empty path in door or textFolder stands for the default.
  if (value[0] == '\0') {
    FormatText(error, errorWidth, "%s needs a path", name);
    return false;
  }
  if (!CopyText(path, value)) {
    // The terminator takes one place of the array, so the longest path is 259 characters.
    FormatText(error, errorWidth, "%s: path longer than %d characters", name,
               HOST_PATH_WIDTH - 1);
    return false;
  }
  return true;
}

bool SetAddress(unsigned char (&address)[4], unsigned short &port, const char *name,
                const char *value, char *error, size_t errorWidth) {
  if (ParseTelnetAddress(value, address, port)) return true;
  FormatText(error, errorWidth,
             "%s wants ADDR:PORT, an IPv4 address and a port 1 to 65535, not \"%s\"", name, value);
  return false;
}

// A whole number from 1 to most; what says what it counts, for the message.
bool SetNumber(int &number, int most, const char *what, const char *name, const char *value,
               char *error, size_t errorWidth) {
  long parsed;
  if (!ParseWholeNumber(value, 1, most, parsed)) {
    FormatText(error, errorWidth, "%s wants %s from 1 to %d, not \"%s\"", name, what, most, value);
    return false;
  }
  // The cast loses nothing, since parsed is between 1 and most, itself an int.
  number = (int)parsed;
  return true;
}

bool SetOption(HostOptions &options, const Option &option, const char *value, char *error,
               size_t errorWidth) {
  const char *name = option.name;
  switch (option.kind) {
    case OPTION_PATH: return SetPath(options.*option.path, name, value, error, errorWidth);
    case OPTION_ADDRESS:
      return SetAddress(options.*option.address, options.*option.port, name, value, error,
                        errorWidth);
    case OPTION_NUMBER:
      return SetNumber(options.*option.number, option.most, option.what, name, value, error,
                       errorWidth);
    case OPTION_SEND:
      if (strcmp(value, "zmodem") == 0 || strcmp(value, "outbox") == 0) {
        options.send = strcmp(value, "zmodem") == 0 ? SEND_ZMODEM : SEND_OUTBOX;
        return true;
      }
      FormatText(error, errorWidth, "--send wants zmodem or outbox, not \"%s\"", value);
      return false;
    case OPTION_SWITCH:
      return SetSwitch(options.*option.flag, name, value, error, errorWidth);
    // ParseHostArguments answers --help before it gets here; the case is listed so that the switch
    // names every kind.
    case OPTION_HELP: break;
  }
  return true;
}

}  // namespace

bool ParseTelnetAddress(const char *text, unsigned char (&address)[4], unsigned short &port) {
  const char *p = text;
  // The parts are gathered here and copied out at the end, so a text that fails at its port leaves
  // the caller's address and port untouched.
  unsigned char parsed[4];
  for (int i = 0; i < 4; i++) {
    const char *end = p;
    while (*end >= '0' && *end <= '9') end++;
    long part;
    // An empty part, as in "1..2.3:80", has length 0 and fails here, as does 256.
    if (!ParseNumber(p, (size_t)(end - p), 0, 255, part)) return false;
    parsed[i] = (unsigned char)part;
    // The first three parts must end in a dot and the fourth in a colon. This also stops at the
    // terminator, so the step past the separator never leaves the text.
    if (*end != (i < 3 ? '.' : ':')) return false;
    p = end + 1;
  }
  long number;
  if (!ParseWholeNumber(p, 1, 65535, number)) return false;
  memcpy(address, parsed, sizeof parsed);
  port = (unsigned short)number;
  return true;
}

ArgumentResult ParseHostArguments(int argc, const char *const *argv, HostOptions &options,
                                  char *error, size_t errorWidth) {
  SetDefaults(options);
  // Leaves error empty unless an argument turns out bad.
  CopyText(error, errorWidth, "");
  for (int i = 1; i < argc; i++) {
    const char *argument = argv[i];
    // The split is at the first equals sign, so "--log=a=b" gives the path "a=b".
    const char *equals = strchr(argument, '=');
    size_t nameLength = equals ? (size_t)(equals - argument) : strlen(argument);
    const Option *option = NULL;
    // Comparing the lengths first keeps "--send" from matching "--send-again", and rejects
    // abbreviations. For "--send=outbox" the length compared is 6.
    for (const Option &o : OPTIONS)
      if (strlen(o.name) == nameLength && strncmp(o.name, argument, nameLength) == 0) option = &o;
    if (option == NULL) {
      FormatText(error, errorWidth, "unknown argument \"%s\" (see --help)", argument);
      return ARGUMENTS_BAD;
    }
    if (option->kind == OPTION_HELP) {
      if (equals) {
        FormatText(error, errorWidth, "%s takes no value", option->name);
        return ARGUMENTS_BAD;
      }
      // Returns at once: arguments after --help are not looked at, but a bad one before it has
      // already ended the run.
      return ARGUMENTS_HELP;
    }
    const char *value;
    if (equals) {
      value = equals + 1;
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, so "--nodes --help" fails as a bad
      // number and doesn't show the help. The increment keeps the loop from reading the value
      // again as an option.
      value = argv[++i];
    } else {
      FormatText(error, errorWidth, "%s needs a value", option->name);
      return ARGUMENTS_BAD;
    }
    // An option given twice is simply set twice, so the last value stands.
    if (!SetOption(options, *option, value, error, errorWidth)) return ARGUMENTS_BAD;
  }
  return ARGUMENTS_OK;
}
