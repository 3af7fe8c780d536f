// Commands and log lines built from texts that come from outside (directory
// names, the caller's names, server names, host expansions). Each command must be
// exactly one line that fits its 100 bytes; the masked password must match the
// password sent; each line of the download record must be one line with its CR LF;
// a server name's port is dialled only when its digits name a port up to 65535.
//
// Input: bytes 0 to 3 the byte count, 4 to 7 the date, 8 the password's width, then
// texts separated by zero bytes: argument, password, first, last, domain,
// localName, remoteName, serverName, directory, callerName; the server name is
// also the name a caller types, port and all.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "core/download_record.h"
#include "core/ftp_commands.h"
#include "core/server_port.h"

namespace {

enum { SERVER_NAME_ROOM = 50 };

// One line: its only CR LF is its end.
void CheckOneLine(const char *text, size_t width) {
  size_t length = strnlen(text, width);
  FUZZ_CHECK(length < width && length >= 2);
  FUZZ_CHECK(strcspn(text, "\r\n") == length - 2);
  FUZZ_CHECK(text[length - 2] == '\r' && text[length - 1] == '\n');
}

void CheckCommands(const std::string &argument, const std::string &password) {
  static const char *const VERBS[] = {"CWD", "PASS", "RETR"};
  for (const char *verb : VERBS) {
    char command[COMMAND_WIDTH];
    bool fit = BuildCommand(command, verb, argument.c_str());
    CheckOneLine(command, COMMAND_WIDTH);
    std::string text = command;
    std::string head = std::string(verb) + " ";
    FUZZ_CHECK(text.compare(0, head.size(), head) == 0);
    std::string sent = text.substr(head.size(), text.size() - head.size() - 2);
    std::string wanted = argument.substr(0, argument.find_first_of("\r\n"));
    FUZZ_CHECK(fit == (sent == wanted));
    FUZZ_CHECK(wanted.compare(0, sent.size(), sent) == 0);
    if (!fit) FUZZ_CHECK(text.size() == COMMAND_WIDTH - 1);
  }
  char command[COMMAND_WIDTH];
  BuildCommand(command, "PWD", nullptr);
  FUZZ_CHECK(strcmp(command, "PWD\r\n") == 0);

  char pass[COMMAND_WIDTH], shown[COMMAND_WIDTH];
  BuildCommand(pass, "PASS", password.c_str());
  MaskedPassCommand(shown, password.c_str());
  CheckOneLine(shown, COMMAND_WIDTH);
  size_t stars = strlen(pass) - strlen("PASS \r\n");
  FUZZ_CHECK(stars <= PASSWORD_MAX_LENGTH);
  FUZZ_CHECK(std::string(shown) == "PASS " + std::string(stars, '*') + "\r\n");
}

void CheckPassword(const std::string &first, const std::string &last,
                   const std::string &domain, int width) {
  char password[256];
  memset(password, CANARY, sizeof password);
  ComposeAnonymousPassword(password, width, first.c_str(), last.c_str(), domain.c_str());
  for (size_t i = (size_t)width; i < sizeof password; i++)
    FUZZ_CHECK((uint8_t)password[i] == CANARY);
  std::string whole = first;
  if (first != last) whole += "_" + last;
  whole += "@" + domain;
  FUZZ_CHECK(std::string(password) == whole.substr(0, (size_t)width - 1));
}

void CheckRecord(const std::vector<std::string> &names, long bytes, RecordDate date) {
  DownloadRecord record;
  FormatDownloadRecord(&record, names[0].c_str(), bytes, date, names[1].c_str(),
                       names[2].c_str(), names[3].c_str(), names[4].c_str());
  const std::string indent(33, ' ');
  for (int i = 0; i < 3; i++) CheckOneLine(record.lines[i], RECORD_LINE_WIDTH);
  FUZZ_CHECK(std::string(record.lines[1]).compare(0, 33, indent) == 0);
  FUZZ_CHECK(std::string(record.lines[2]).compare(0, 33, indent) == 0);
  // A local name of up to 12 characters and a count of up to 9 digits keep the
  // columns: the date ends in column 31, the remote name starts in column 33.
  std::string local = names[0].substr(0, names[0].find_first_of("\r\n"));
  if (local.size() <= 12 && bytes >= 0 && bytes <= 999999999) {
    std::string first = record.lines[0];
    FUZZ_CHECK(first.size() >= 35 && first.compare(31, 2, "  ") == 0);
    FUZZ_CHECK(first[25] == '-' && first[28] == '-');
    std::string remote = names[1].substr(0, names[1].find_first_of("\r\n"));
    std::string shown = first.substr(33, first.size() - 35);
    if (first.size() < RECORD_LINE_WIDTH - 1)
      FUZZ_CHECK(shown == remote);
    else
      FUZZ_CHECK(remote.compare(0, shown.size(), shown) == 0);
  }

  char logText[RECORD_LINE_WIDTH];
  FormatTransferredLine(logText, (int)sizeof logText, names[1].c_str());
  FUZZ_CHECK(strncmp(logText, "transferred: ", 13) == 0);
  FUZZ_CHECK(strcspn(logText, "\r\n") == strlen(logText));
}

void CheckServerPort(const std::string &typed) {
  char name[SERVER_NAME_ROOM];
  if (typed.size() >= sizeof name) return;
  memcpy(name, typed.c_str(), typed.size() + 1);
  long port = -1;
  ServerPortResult result = SplitServerPort(name, &port);
  const char *c = typed.c_str();  // as a C string: up to its first zero byte
  const char *colon = strchr(c, ':');
  FUZZ_CHECK(strlen(name) == (colon ? (size_t)(colon - c) : strlen(c)));
  if (!colon) {
    FUZZ_CHECK(result == PORT_GIVEN && port == DEFAULT_FTP_PORT);
    return;
  }
  // The digits after the colon and its spaces, with their leading zeros dropped.
  const char *at = colon + 1;
  while (*at == ' ') at++;
  bool number = *at != '\0' && strspn(at, "0123456789") == strlen(at);
  while (*at == '0') at++;
  size_t digits = strspn(at, "0123456789");
  bool fits = digits < 5 || (digits == 5 && strncmp(at, "65535", 5) <= 0);
  FUZZ_CHECK(result == (!number ? PORT_NOT_A_NUMBER : fits ? PORT_GIVEN : PORT_ABOVE_HIGHEST));
  if (result == PORT_GIVEN) FUZZ_CHECK(port >= 0 && port <= HIGHEST_PORT);
  else FUZZ_CHECK(port == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9) return 0;
  int32_t count;
  memcpy(&count, data, 4);
  RecordDate date = {1 + data[4] % 12, 1 + data[5] % 31, 1900 + (data[6] | data[7] << 8) % 200};
  int width = 1 + data[8] % 200;
  std::vector<std::string> texts;
  std::string current;
  for (size_t i = 9; i < size; i++) {
    if (data[i] == 0) {
      texts.push_back(current);
      current.clear();
    } else {
      current += (char)data[i];
    }
  }
  texts.push_back(current);
  texts.resize(10);

  CheckCommands(texts[0], texts[1]);
  CheckPassword(texts[2], texts[3], texts[4], width);
  CheckRecord(std::vector<std::string>(texts.begin() + 5, texts.end()), count, date);
  CheckServerPort(texts[7]);
  return 0;
}
