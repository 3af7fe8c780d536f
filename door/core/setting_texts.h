// The door's settings that are more than a text to copy: menu keys and the
// ReadBlock number, read from what a sysop wrote in ZENKO.INI, and the caller's
// key matched against the keys. Portable: the Windows side only reads the texts.
#pragma once
#include <stddef.h>

#include <initializer_list>

#include "common/fixed_text.h"

enum { KEY_WIDTH = 2 };  // a menu key is one character

// ReadBlock: the most bytes the data connection reads per socket event. The
// default is the block of the described door; links of today carry far more.
enum ReadBlockRange {
  READ_BLOCK_DEFAULT = 246,
  READ_BLOCK_SMALLEST = 246,
  READ_BLOCK_LARGEST = 65536,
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

// A ReadBlock value: decimal digits only, READ_BLOCK_SMALLEST to
// READ_BLOCK_LARGEST. False, with block unchanged, for anything else.
bool ParseReadBlock(const char *text, int &block);
