// The host's command line. Portable: no Windows header.
#pragma once
#include <stddef.h>

enum HostLimits {
  HOST_PATH_WIDTH = 260,
  HOST_MAX_NODES = 32,
  HOST_DEFAULT_NODES = 8,
  HOST_DEFAULT_PORT = 2323,
  HOST_DEFAULT_GUI_PORT = 2324,
  HOST_DEFAULT_DIAL_UP_WAIT = 120,  // seconds
  HOST_MAX_DIAL_UP_WAIT = 3600,
  HOST_DEFAULT_IDLE_LIMIT = 600,  // seconds
  HOST_MAX_IDLE_LIMIT = 86400,
  HOST_DEFAULT_LINK_WAIT = 120,  // seconds
  HOST_MAX_LINK_WAIT = 3600,
};

// How SendFile delivers: by ZMODEM through the caller's connection, or as a
// copy in the caller's folder under --outbox on this machine.
enum SendMethod { SEND_ZMODEM, SEND_OUTBOX };

struct HostOptions {
  char door[HOST_PATH_WIDTH];        // empty: zenko32.dll beside the program
  char textFolder[HOST_PATH_WIDTH];  // empty: the menu files shipped in the tree
  char log[HOST_PATH_WIDTH];
  char outbox[HOST_PATH_WIDTH];
  SendMethod send;
  char sz[HOST_PATH_WIDTH];  // lrzsz's sz, a Unix path
  unsigned char address[4];  // --telnet
  unsigned short port;
  unsigned char guiAddress[4];  // --gui
  unsigned short guiPort;
  int nodes;
  int dialUpWait;  // seconds RunDialUp waits for the dial-up command
  bool paging;     // ShowFile stops after each screenful (--paging)
  bool sendAgain;  // a broken ZMODEM send is offered again, resumed (--send-again)
  int idleLimit;   // seconds a text visit may wait for one key before the call ends
  int linkWait;    // seconds a graphical terminal may take none of its waiting output
};

enum ArgumentResult { ARGUMENTS_OK, ARGUMENTS_HELP, ARGUMENTS_BAD };

extern const char HOST_USAGE[];

// Fills options from argv[1..]: "--name value" or "--name=value". On
// ARGUMENTS_BAD, error holds one line saying what is wrong.
ArgumentResult ParseHostArguments(int argc, const char *const *argv, HostOptions &options,
                                  char *error, size_t errorWidth);

// "A.B.C.D:PORT", four numbers 0 to 255 and a port 1 to 65535 (--telnet, --gui).
bool ParseTelnetAddress(const char *text, unsigned char (&address)[4], unsigned short &port);
