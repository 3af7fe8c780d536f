/*
 * Builds the command lines for the server, the masked form of PASS and the anonymous password.
 * Arguments are measured only up to their first CR or LF, so text behind a line end cannot become
 * a second command.
 */
#include "core/ftp_commands.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

// The part of a text before its first line end, cut to room characters.
size_t ArgumentLength(const char *argument, size_t room) {
  size_t length = strcspn(argument, "\r\n");
  return length < room ? length : room;
}

}  // namespace

bool BuildCommand(char (&command)[COMMAND_WIDTH], const char *verb, const char *argument) {
  CopyText(command, verb);
  bool fit = true;
  if (argument) {
    AppendText(command, " ");
    // After "PASS " this is 100 - 1 - 5 - 2 = 92 characters, the same as PASSWORD_MAX_LENGTH.
    // MaskedPassCommand relies on that to show as many stars as characters are sent; change the
    // two together.
    size_t room = COMMAND_WIDTH - 1 - strlen(command) - 2;  // CR LF and the terminator
    size_t wanted = strcspn(argument, "\r\n");
    size_t length = ArgumentLength(argument, room);
    fit = length == wanted;
    size_t used = strlen(command);
    CopyTextPart(command + used, COMMAND_WIDTH - used, argument, length);
  }
  AppendText(command, "\r\n");
  return fit;
}

void MaskedPassCommand(char (&shown)[COMMAND_WIDTH], const char *password) {
  size_t length = ArgumentLength(password, PASSWORD_MAX_LENGTH);
  CopyText(shown, "PASS ");
  for (size_t i = 0; i < length; i++) AppendText(shown, "*");
  AppendText(shown, "\r\n");
}

void ComposeAnonymousPassword(char *password, int width, const char *first, const char *last,
                              const char *domain) {
  CopyText(password, (size_t)width, first);
  if (strcmp(first, last) != 0) {
    AppendText(password, (size_t)width, "_");
    AppendText(password, (size_t)width, last);
  }
  AppendText(password, (size_t)width, "@");
  AppendText(password, (size_t)width, domain);
}
