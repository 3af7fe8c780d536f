// Command texts for the control connection and the anonymous password. Portable.
#pragma once

enum { COMMAND_WIDTH = 100, PASSWORD_MAX_LENGTH = 92 };

// "VERB argument\r\n", or "VERB\r\n" with no argument (0). The argument is taken
// only up to its first CR or LF, so that each command is exactly one line, and is
// cut so that the command fits (a CWD name keeps at most 93 characters, a password
// 92). Returns false when the argument was cut for room.
bool BuildCommand(char (&command)[COMMAND_WIDTH], const char *verb, const char *argument);

// What the caller is shown of the PASS command: "PASS ", one "*" for each
// character of the password as it is sent, and CR LF.
void MaskedPassCommand(char (&shown)[COMMAND_WIDTH], const char *password);

// The anonymous password made of the caller's names: first, then "_" and last when
// the two differ (exactly), then "@" and domain; cut to fit width.
void ComposeAnonymousPassword(char *password, int width, const char *first, const char *last,
                              const char *domain);
