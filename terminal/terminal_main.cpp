// zenko-term.exe: the caller's graphical terminal. It connects to the host's
// link for graphical terminals with the caller's name, loads the client library
// zenko2.dll, gives it the TerminalWindow and relays frames both ways; the
// files the door sends are stored where the client looks for them.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "client_library.h"
#include "common/fixed_text.h"
#include "common/link_messages.h"
#include "common/read_decimal.h"
#include "common/terminal_preferences.h"
#include "control_channel.h"
#include "host_link.h"
#include "terminal_window.h"

namespace {

const char USAGE[] =
    "usage: zenko-term --name \"First Last\" [options]\n"
    "  --name NAME         the caller's name (1 to 30 characters)\n"
    "  --link ADDR:PORT    the host's link for graphical terminals (default 127.0.0.1:2324)\n"
    "  --folder DIR        the client's current folder (made if missing; default: the current one)\n"
    "  --downloads DIR     where files the door sends you are stored (made when the first comes;\n"
    "                      default: downloads in the folder above the client's)\n"
    "  --downloads-limit MIB  the most that the downloads of one visit add up to\n"
    "                      (1 to 65536 MiB; default 256)\n"
    "  --client PATH       the client library (default: zenko2.dll beside the program)\n"
    "  --language N        write [Preferences] Language=N into the terminal's POWRACC.INI\n"
    "                      (3 is German)\n"
    "  --control PORT      serve the control channel on 127.0.0.1:PORT (off without it)\n"
    "  --exit-at-end       quit when the session is over instead of showing how it ended\n";

enum { PATH_WIDTH = 260, TEXT_WIDTH = 300, DEFAULT_DOWNLOADS_MIB = 256, MOST_DOWNLOADS_MIB = 65536 };

// main zeroes this before ReadOptions fills it, so an empty string means the option was not given,
// and controlPort 0 means no control channel.
struct Options {
  char name[LINK_NAME_MAX + 1];
  unsigned long address;
  unsigned short port;
  char folder[PATH_WIDTH];
  char downloads[PATH_WIDTH];
  unsigned long downloadsLimit;  // MiB
  char client[PATH_WIDTH];
  char language[16];
  unsigned short controlPort;
};

// Takes plain digits from 1 to 65535 and leaves port alone otherwise. The strspn test refuses
// signs, spaces and trailing text: for "2324x" it counts 4 digits against a length of 5. Since 0
// is refused, "--control 0" is a complaint and not a way to say "off".
bool ReadPort(const char *text, unsigned short &port) {
  long value = ReadDecimal(text);
  if (value < 1 || value > 65535 || strspn(text, "0123456789") != strlen(text)) return false;
  port = (unsigned short)value;
  return true;
}

bool ReadLinkAddress(const char *text, Options &options) {
  char host[64];
  const char *colon = strrchr(text, ':');
  if (!colon || !CopyTextPart(host, sizeof host, text, (size_t)(colon - text))) return false;
  options.address = inet_addr(host);
  return options.address != INADDR_NONE && ReadPort(colon + 1, options.port);
}

// False with the complaint in why (empty for --help).
bool ReadOptions(int argc, char **argv, Options &options, char (&why)[TEXT_WIDTH]) {
  why[0] = '\0';
  options.address = inet_addr("127.0.0.1");
  options.port = 2324;
  options.downloadsLimit = DEFAULT_DOWNLOADS_MIB;
  for (int i = 1; i < argc; i++) {
    const char *option = argv[i];
    // Seen only where an option is expected: in "--name --help" the second word is taken as the
    // name.
    if (strcmp(option, "--help") == 0) return false;
    if (strcmp(option, "--exit-at-end") == 0) {
      // Kept in the window's global and not in Options, because SessionOver reads it when the
      // session ends.
      exitAtEnd = true;
      continue;
    }
    // The comma drops FormatText's result: the complaint goes into why and the function returns
    // false, whether or not the text fitted.
    if (i + 1 >= argc) return FormatText(why, sizeof why, "%s wants a value", option), false;
    const char *value = argv[++i];
    bool good = true;
    if (strcmp(option, "--name") == 0) {
      good = value[0] != '\0' && CopyText(options.name, value);
      // Refuses control characters and DEL. The cast keeps bytes above 127 from counting as
      // negative, so accented letters pass.
      for (const char *at = value; *at; at++) good = good && (unsigned char)*at >= 32 && *at != 127;
    } else if (strcmp(option, "--link") == 0) {
      good = ReadLinkAddress(value, options);
    } else if (strcmp(option, "--folder") == 0) {
      good = CopyText(options.folder, value);
    } else if (strcmp(option, "--downloads") == 0) {
      good = value[0] != '\0' && CopyText(options.downloads, value);
    } else if (strcmp(option, "--downloads-limit") == 0) {
      long mib = ReadDecimal(value);
      good = strspn(value, "0123456789") == strlen(value) && mib >= 1 && mib <= MOST_DOWNLOADS_MIB;
      if (good) options.downloadsLimit = (unsigned long)mib;
    } else if (strcmp(option, "--client") == 0) {
      good = CopyText(options.client, value);
    } else if (strcmp(option, "--language") == 0) {
      good = CopyText(options.language, value);
    } else if (strcmp(option, "--control") == 0) {
      good = ReadPort(value, options.controlPort);
    } else {
      return FormatText(why, sizeof why, "unknown option %s", option), false;
    }
    if (!good) return FormatText(why, sizeof why, "%s does not take \"%s\"", option, value), false;
  }
  if (options.name[0] == '\0') return CopyText(why, "--name is needed: the caller's name"), false;
  return true;
}

// The program's own path with its file name replaced: C:\BBS\zenko-term.exe gives
// C:\BBS\zenko2.dll. A length of 0 is a failure and one that fills the buffer is a cut path; both
// fall back to the current folder.
void DefaultClientPath(char (&path)[PATH_WIDTH]) {
  char program[PATH_WIDTH];
  DWORD length = GetModuleFileNameA(NULL, program, sizeof program);
  if (length == 0 || length >= sizeof program) CopyText(program, ".\\zenko-term.exe");
  char *slash = strrchr(program, '\\');
  if (slash) slash[1] = '\0';
  FormatText(path, sizeof path, "%szenko2.dll", program);
}

// The client's folder, made if missing (with the one above it, the terminal's
// own, where the server list from the door and POWRACC.INI lie).
bool EnterFolder(const char *folder) {
  // CreateDirectoryA makes one level at a time, so the folder above comes first: for
  // C:\GAME\CLIENT that is C:\GAME. Both results are ignored because a folder that already exists
  // also counts as a failure; whether the folder can be entered decides.
  char above[PATH_WIDTH];
  FormatText(above, sizeof above, "%s\\..", folder);
  CreateDirectoryA(above, NULL);
  CreateDirectoryA(folder, NULL);
  return SetCurrentDirectoryA(folder) != 0;
}

int Fail(const char *text) {
  fprintf(stderr, "zenko-term: %s\n", text);
  return 1;
}

// The dialogs get their keyboard handling (Tab, Enter, Escape) as modeless
// dialogs do: through IsDialogMessage of the dialog the message is for.
bool IsDialogKey(MSG &message) {
  // The terminal's own window is left out, so its messages take the normal path. A true result
  // means IsDialogMessageA has already handled the message, and the loop must not translate or
  // dispatch it again.
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : NULL;
  return root && root != terminalWindow && IsDialogMessageA(root, &message);
}

}  // namespace

// The order of the steps matters: the folder is entered before relative paths are resolved, and
// the window exists before the link, whose socket events are sent to it. The exit code is 0 for
// --help or a normal end, 2 for a bad command line and 1 when a step of the start fails.
int main(int argc, char **argv) {
  Options options = {};
  char why[TEXT_WIDTH];
  if (!ReadOptions(argc, argv, options, why)) {
    if (why[0] == '\0') return fputs(USAGE, stdout), 0;
    fprintf(stderr, "zenko-term: %s\n%s", why, USAGE);
    return 2;
  }
  if (options.client[0] == '\0') DefaultClientPath(options.client);
  // Relative to the current folder, which is the client's once EnterFolder has run: with --folder
  // C:\GAME\CLIENT the downloads go to C:\GAME\downloads.
  if (options.downloads[0] == '\0') CopyText(options.downloads, "..\\downloads");
  if (options.folder[0] != '\0' && !EnterFolder(options.folder))
    return Fail("cannot enter the folder given with --folder");
  // Libraries the client loads by name (ctl3d.dll) are found in its folder too,
  // as on a caller's machine where they lie beside the client.
  char here[PATH_WIDTH];
  // When the buffer is too small the call returns the size it needs, so a length of sizeof here or
  // more means that here holds no usable path.
  DWORD hereLength = GetCurrentDirectoryA(sizeof here, here);
  if (hereLength > 0 && hereLength < sizeof here) SetDllDirectoryA(here);
  // Stored under the same path however the client moves about.
  char downloads[PATH_WIDTH];
  DWORD full = GetFullPathNameA(options.downloads, sizeof downloads, downloads, NULL);
  if (full > 0 && full < sizeof downloads) CopyText(options.downloads, downloads);
  // Written before the client library is loaded, so the setting is in place before any of the
  // client's code runs.
  if (options.language[0] != '\0')
    WritePrivateProfileStringA(PREFERENCES_SECTION, LANGUAGE_KEY, options.language,
                               PREFERENCES_FILE);

  WSADATA winsock;
  // Must come before the control channel and the link, which both use sockets.
  if (WSAStartup(MAKEWORD(1, 1), &winsock) != 0) return Fail("cannot start WinSock");
  if (!LoadClientLibrary(options.client, why, sizeof why)) return Fail(why);
  if (!CreateTerminalWindow(GetModuleHandleA(NULL), options.name))
    return Fail("cannot create the terminal window");
  if (options.controlPort != 0) {
    if (!StartControlChannel(options.controlPort, why, sizeof why)) return Fail(why);
    printf("zenko-term: control channel on 127.0.0.1:%u\n", options.controlPort);
  }
  // Waits until the connection is made or refused. After that the link works through window
  // messages to terminalWindow, which the loop below dispatches.
  if (!ConnectToHost(options.address, options.port, options.name, options.downloads,
                     options.downloadsLimit, why, sizeof why)) return Fail(why);
  char state[TEXT_WIDTH];
  FormatText(state, sizeof state, "Connected to the BBS as %s.", options.name);
  ShowTerminalState(state);
  StartClient(terminalWindow);

  MSG message;
  // GetMessageA returns 0 for WM_QUIT and -1 for an error; the comparison with 0 ends the loop on
  // both.
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    if (IsDialogKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // WM_CLOSE and SessionOver call EndClient themselves; this call covers a loop that ends without
  // either of them.
  EndClient();
  WSACleanup();
  return 0;
}
