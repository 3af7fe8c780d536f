// The door's key strings on any setting texts. Each menu key must be at most one
// character, the joined keys the non-empty keys in order, and MatchKey must follow
// the rule: a key matches at the position of its first occurrence, whatever the
// case of the setting it came from.
// ParseSettingNumber must accept exactly the decimal numbers within the range.
//
// Input: byte 0 is the key the caller types; the rest, split at LF, are the ten
// key settings and then a number setting's text, read as ReadBlock and as
// ReplyTimeout.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/setting_texts.h"
#include "fuzz_check.h"

namespace {

enum { SERVER_KEYS = 4, BROWSE_KEYS = 6 };

std::vector<std::string> SplitLines(const uint8_t *data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n')
      parts.emplace_back();
    else
      parts.back() += (char)data[i];
  }
  return parts;
}

// A setting's first character as the menus take it: a letter a to z stands for
// its upper case.
char Folded(const std::string &setting) {
  char c = setting.c_str()[0];
  return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

void CheckKey(const char (&key)[KEY_WIDTH], const std::string &setting) {
  FUZZ_CHECK(strlen(key) <= 1);
  FUZZ_CHECK(key[0] == Folded(setting));
}

template <size_t N>
void CheckMenu(const char (&keys)[N], const char (*parts)[KEY_WIDTH],
               const std::string *settings, const int *order, int count, char typed) {
  std::string joined;
  for (size_t i = 0; i < N - 1; i++) joined += parts[i];
  FUZZ_CHECK(joined.size() < N && joined == keys);

  // The rule, from the settings themselves: the menu's keys are the folded first
  // characters of the settings that are not empty, and the typed key matches at
  // the position of its first occurrence among them taken in the menu's order,
  // whatever the case of the setting (the typed key is compared as the host
  // gives it, letters upper-cased). No occurrence, or NUL, matches nowhere.
  std::string menu;
  for (size_t i = 0; i < N - 1; i++)
    if (Folded(settings[i]) != '\0') menu += Folded(settings[i]);
  std::string inOrder;
  for (int i = 0; i < count; i++)
    inOrder += order[i] <= (int)menu.size() ? menu[order[i] - 1] : '\0';
  size_t first = typed == '\0' ? std::string::npos : inOrder.find(typed);
  int expected = first == std::string::npos ? 0 : order[first];
  FUZZ_CHECK(MatchKey(typed, keys, order, count) == expected);
}

void CheckNumber(const std::string &setting, int smallest, int largest) {
  const char *text = setting.c_str();
  bool digits = text[0] != '\0' && strspn(text, "0123456789") == strlen(text);
  // Leading zeros aside, a number in the range has at most nine digits.
  const char *significant = text + strspn(text, "0");
  long value = -1;
  if (digits && strlen(significant) <= 9) value = significant[0] ? std::stol(significant) : 0;
  bool expected = value >= smallest && value <= largest;

  int number = -7;
  bool parsed = ParseSettingNumber(text, smallest, largest, number);
  FUZZ_CHECK(parsed == expected);
  FUZZ_CHECK(parsed ? number == value : number == -7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  char typed = (char)data[0];
  std::vector<std::string> settings = SplitLines(data + 1, size - 1);
  settings.resize(SERVER_KEYS + BROWSE_KEYS + 1);

  char keys[SERVER_KEYS + BROWSE_KEYS][KEY_WIDTH];
  for (int i = 0; i < SERVER_KEYS + BROWSE_KEYS; i++) {
    MakeMenuKey(keys[i], settings[i].c_str());
    CheckKey(keys[i], settings[i]);
  }

  // As the door joins them: ServerList, ServerName, Back, Help; then Show, UpDir,
  // Help, Download, ChangeDir, Back.
  char serverKeys[SERVER_KEYS + 1];
  JoinKeys(serverKeys, {keys[0], keys[1], keys[2], keys[3]});
  static const int SERVER_ORDER[] = {4, 1, 2, 3};
  CheckMenu(serverKeys, keys, settings.data(), SERVER_ORDER, 4, typed);

  char browseKeys[BROWSE_KEYS + 1];
  JoinKeys(browseKeys, {keys[4], keys[5], keys[6], keys[7], keys[8], keys[9]});
  static const int BROWSE_ORDER[] = {1, 2, 3, 4, 5};
  CheckMenu(browseKeys, keys + SERVER_KEYS, settings.data() + SERVER_KEYS, BROWSE_ORDER, 5,
            typed);

  const std::string &number = settings[SERVER_KEYS + BROWSE_KEYS];
  // ReadBlock's range in the 32-bit door, the wider of the two builds.
  CheckNumber(number, READ_BLOCK_SMALLEST, 4194304);
  CheckNumber(number, REPLY_TIMEOUT_SMALLEST, REPLY_TIMEOUT_LARGEST);
  return 0;
}
