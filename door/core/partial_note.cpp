#include "core/partial_note.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

const char SERVER[] = "Server: ";
const char DIRECTORY[] = "Directory: ";
const char REMOTE[] = "Remote name: ";
const char LOCAL[] = "Local name: ";
const char BYTES[] = "Bytes kept: ";
const char SIZE[] = "Remote size: ";
const char DATE[] = "Date: ";

// Days since 1 March of year 0 (a proleptic Gregorian count): differences of
// two of them are whole days.
long DayNumber(RecordDate date) {
  long year = date.year - (date.month <= 2 ? 1 : 0);
  long month = date.month <= 2 ? date.month + 9 : date.month - 3;
  return year * 365 + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + date.day - 1;
}

// The value of the line that starts with key, up to its line end, into value;
// false when no line starts so.
bool FindLine(const char *text, const char *key, char *value, size_t width) {
  size_t keyLength = strlen(key);
  for (const char *line = text; *line != '\0';) {
    if (strncmp(line, key, keyLength) == 0) {
      const char *start = line + keyLength;
      size_t length = strcspn(start, "\r\n");
      CopyTextPart(value, width, start, length);
      return true;
    }
    const char *end = strchr(line, '\n');
    if (end == 0) break;
    line = end + 1;
  }
  return false;
}

// A number of decimal digits only, at most nine of them (below 2^31), or -1 for
// "-1" when allowUnknown.
bool ReadCount(const char *text, long *value, bool allowUnknown) {
  if (allowUnknown && strcmp(text, "-1") == 0) {
    *value = -1;
    return true;
  }
  size_t length = strlen(text);
  if (length == 0 || length > 9 || strspn(text, "0123456789") != length) return false;
  long number = 0;
  for (const char *digit = text; *digit != '\0'; digit++) number = number * 10 + (*digit - '0');
  *value = number;
  return true;
}

bool ReadDate(const char *text, RecordDate *date) {
  char part[8];
  long year, month, day;
  if (strlen(text) != 10 || text[4] != '-' || text[7] != '-') return false;
  CopyTextPart(part, sizeof part, text, 4);
  if (!ReadCount(part, &year, false)) return false;
  CopyTextPart(part, sizeof part, text + 5, 2);
  if (!ReadCount(part, &month, false)) return false;
  CopyTextPart(part, sizeof part, text + 8, 2);
  if (!ReadCount(part, &day, false)) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  date->year = (int)year;
  date->month = (int)month;
  date->day = (int)day;
  return true;
}

void AppendField(char (&text)[PARTIAL_NOTE_TEXT_WIDTH], const char *key, const char *value) {
  char line[NOTE_SERVER_WIDTH];
  CopyText(line, value);
  CutAtLineEnd(line);
  AppendText(text, key);
  AppendText(text, line);
  AppendText(text, "\r\n");
}

}  // namespace

void FormatPartialNote(char (&text)[PARTIAL_NOTE_TEXT_WIDTH], const PartialNote &note) {
  char number[24];
  text[0] = '\0';
  AppendField(text, SERVER, note.server);
  AppendField(text, DIRECTORY, note.directory);
  AppendField(text, REMOTE, note.remote);
  AppendField(text, LOCAL, note.local);
  FormatText(number, sizeof number, "%ld", note.bytes);
  AppendField(text, BYTES, number);
  FormatText(number, sizeof number, "%ld", note.size);
  AppendField(text, SIZE, number);
  FormatText(number, sizeof number, "%04d-%02d-%02d", note.date.year, note.date.month,
             note.date.day);
  AppendField(text, DATE, number);
}

bool ParsePartialNote(const char *text, PartialNote *note) {
  char value[NOTE_SERVER_WIDTH];
  if (!FindLine(text, SERVER, note->server, sizeof note->server) ||
      !FindLine(text, DIRECTORY, note->directory, sizeof note->directory) ||
      !FindLine(text, REMOTE, note->remote, sizeof note->remote) ||
      !FindLine(text, LOCAL, note->local, sizeof note->local) || note->local[0] == '\0')
    return false;
  if (!FindLine(text, BYTES, value, sizeof value) || !ReadCount(value, &note->bytes, false))
    return false;
  if (!FindLine(text, SIZE, value, sizeof value) || !ReadCount(value, &note->size, true))
    return false;
  return FindLine(text, DATE, value, sizeof value) && ReadDate(value, &note->date);
}

bool NoteNamesFile(const PartialNote &note, const char *server, const char *directory,
                   const char *remote) {
  return strcmp(note.server, server) == 0 && strcmp(note.directory, directory) == 0 &&
         strcmp(note.remote, remote) == 0;
}

long NoteAgeInDays(const PartialNote &note, RecordDate today) {
  return DayNumber(today) - DayNumber(note.date);
}
