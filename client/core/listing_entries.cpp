#include "listing_entries.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

enum {
  LINE_FEED = 10,
  CARRIAGE_RETURN = 13,
  FOLDER_NAME_COLUMNS = 12,
  // The size text of a file entry ends in this column when it and the name fit.
  FILE_SIZE_END_COLUMN = 28,
  SIZE_FIELD = 5,
  MONTH_FIELD = 6,
  YEAR_FIELD = 8,
  NAME_FIELD = 9,
};

// Copies field number `wanted` (1 for the first) of the line into field; fields
// are separated by runs of spaces, leading spaces skipped. Missing: empty.
void TakeField(const char *line, int wanted, char *field, size_t width) {
  field[0] = '\0';
  int number = 0;
  const char *at = line;
  while (*at != '\0') {
    while (*at == ' ') at++;
    if (*at == '\0') return;
    size_t length = strcspn(at, " ");
    if (++number == wanted) {
      CopyTextPart(field, width, at, length);
      return;
    }
    at += length;
  }
}

}  // namespace

bool ReadListingLine(ListingByteSource source, void *context, char (&line)[LISTING_LINE_WIDTH]) {
  size_t length = 0;
  int byte = source(context);
  // What is left of a CR CR LF line end, or a stray LF: no listing line starts
  // with it.
  while (byte == LINE_FEED) byte = source(context);
  for (;; byte = source(context)) {
    if (byte < 0) {
      line[length] = '\0';
      return false;
    }
    if (byte == CARRIAGE_RETURN) break;
    if (length + 1 < sizeof line) line[length++] = (char)byte;
  }
  line[length] = '\0';
  return source(context) >= 0;
}

ListingKind ListingLineEntry(const char *line, char (&entry)[ENTRY_TEXT_WIDTH]) {
  entry[0] = '\0';
  ListingKind kind = line[0] == 'd' ? LISTING_FOLDER : line[0] == '-' ? LISTING_FILE
                                                                      : LISTING_SKIPPED;
  if (kind == LISTING_SKIPPED) return kind;

  char name[ENTRY_NAME_WIDTH], size[ENTRY_SIZE_WIDTH], date[ENTRY_DATE_WIDTH];
  TakeField(line, NAME_FIELD, name, sizeof name);
  TakeField(line, SIZE_FIELD, size, sizeof size);
  date[0] = '\0';
  for (int field = MONTH_FIELD; field <= YEAR_FIELD; field++) {
    char part[ENTRY_DATE_WIDTH];
    TakeField(line, field, part, sizeof part);
    AppendText(date, part);
    if (field < YEAR_FIELD) AppendText(date, " ");
  }

  if (kind == LISTING_FOLDER) {
    FormatText(entry, sizeof entry, "%-*s %s", (int)FOLDER_NAME_COLUMNS, name, date);
    return kind;
  }
  int padding = FILE_SIZE_END_COLUMN - 1 - (int)strlen(size) - (int)strlen(name);
  FormatText(entry, sizeof entry, "%s %*s%s %s", name, padding > 0 ? padding : 0, "", size,
             date);
  return kind;
}

bool IsListedFolder(const char *entry) { return strncmp(entry, "..", 2) != 0; }

void EntryName(const char *entry, char (&name)[ENTRY_TEXT_WIDTH]) {
  CopyTextPart(name, sizeof name, entry, strcspn(entry, " "));
}

FolderRequest FolderEntryRequest(const char *name) {
  return strcmp(name, "..") == 0 ? FOLDER_UP : FOLDER_CHANGE;
}
