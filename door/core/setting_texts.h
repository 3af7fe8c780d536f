// The door's settings that are more than a text to copy: menu keys and the
// ReadBlock number, read from what a sysop wrote in ZENKO.INI, and the caller's
// key matched against the keys. Portable: the Windows side only reads the texts.
#pragma once
#include <stddef.h>

#include <initializer_list>

#include "common/fixed_text.h"

enum { KEY_WIDTH = 2 };  // a menu key is one character

// ReplyTimeout: the most seconds the engine waits for a server that owes it an
// answer (a reply, the data connection, the next data) before it ends the
// connection; a server that accepts and then says nothing would otherwise hold the
// caller for as long as the caller stays.
enum ReplyTimeoutRange {
  REPLY_TIMEOUT_DEFAULT = 60,
  REPLY_TIMEOUT_SMALLEST = 1,
  REPLY_TIMEOUT_LARGEST = 3600,
};

// KeepPartialDays: how long a download's kept part waits for its resume.
enum KeepPartialDaysRange {
  KEEP_PARTIAL_DAYS_DEFAULT = 7,
  KEEP_PARTIAL_DAYS_SMALLEST = 1,
  KEEP_PARTIAL_DAYS_LARGEST = 3650,
};

// ReadBlock: the most bytes the data connection reads per socket event. The
// default is the block of the described door; links of today carry far more,
// and under Wine every socket call costs a round trip to the wineserver, so a
// fast link needs blocks of a MiB or more. The largest value depends on the
// build (door/shell/field_widths.h).
enum ReadBlockRange {
  READ_BLOCK_DEFAULT = 246,
  READ_BLOCK_SMALLEST = 246,
};

// A menu key keeps the setting's first character, upper-cased when it is a
// letter a to z; an empty setting is an empty key.
void MakeMenuKey(char (&key)[KEY_WIDTH], const char *setting);

// The keys joined as texts: an empty key adds nothing, and the keys after it move
// up one position.
template <size_t N>
void JoinKeys(char (&keys)[N], std::initializer_list<const char *> parts) {
  keys[0] = '\0';
  for (const char *part : parts) AppendText(keys, part);
}

// The position (1 to the string's length) of the first key in keys that equals
// key, comparing the positions in the order given; 0 when none matches or the
// key is NUL.
int MatchKey(char key, const char *keys, const int *order, int count);

// A number setting: decimal digits only, smallest to largest (both at most
// 100,000,000). False, with value unchanged, for anything else.
bool ParseSettingNumber(const char *text, int smallest, int largest, int &value);
