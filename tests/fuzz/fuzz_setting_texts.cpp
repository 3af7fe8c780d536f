// The door's key strings on any setting texts. Each menu key must be at most one
// character, the joined keys the non-empty keys in order, and MatchKey must give
// the first position in the menu's order whose key is the typed one, or 0.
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

void CheckKey(const char (&key)[KEY_WIDTH], const std::string &setting) {
  const char *text = setting.c_str();
  FUZZ_CHECK(strlen(key) <= 1);
  char first = text[0];
  if (first >= 'a' && first <= 'z') first = (char)(first - 'a' + 'A');
  FUZZ_CHECK(key[0] == first);
}

template <size_t N>
void CheckMenu(const char (&keys)[N], const char (*parts)[KEY_WIDTH], const int *order,
               int count, char typed) {
  std::string joined;
  for (size_t i = 0; i < N - 1; i++) joined += parts[i];
  FUZZ_CHECK(joined.size() < N && joined == keys);

  int position = MatchKey(typed, keys, order, count);
  int expected = 0;
  for (int i = 0; i < count && expected == 0; i++)
    if (typed != '\0' && order[i] <= (int)joined.size() && joined[order[i] - 1] == typed)
      expected = order[i];
  FUZZ_CHECK(position == expected);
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
  CheckMenu(serverKeys, keys, SERVER_ORDER, 4, typed);

  char browseKeys[BROWSE_KEYS + 1];
  JoinKeys(browseKeys, {keys[4], keys[5], keys[6], keys[7], keys[8], keys[9]});
  static const int BROWSE_ORDER[] = {1, 2, 3, 4, 5};
  CheckMenu(browseKeys, keys + SERVER_KEYS, BROWSE_ORDER, 5, typed);

  const std::string &number = settings[SERVER_KEYS + BROWSE_KEYS];
  CheckNumber(number, READ_BLOCK_SMALLEST, READ_BLOCK_LARGEST);
  CheckNumber(number, REPLY_TIMEOUT_SMALLEST, REPLY_TIMEOUT_LARGEST);
  return 0;
}
