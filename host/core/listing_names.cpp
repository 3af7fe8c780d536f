#include "core/listing_names.h"

#include <string.h>

#include "common/fixed_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char *SkipBlanks(const char *at) {
  while (IsBlank(*at)) at++;
  return at;
}

const char *FieldEnd(const char *at) {
  while (*at != '\0' && !IsBlank(*at)) at++;
  return at;
}

bool AllIn(const char *from, const char *to, const char *allowed) {
  for (; from < to; from++)
    if (strchr(allowed, *from) == NULL) return false;
  return true;
}

// "drwxr-xr-x", perhaps with a mark of extended attributes after it.
bool IsModeField(const char *from, const char *to) {
  size_t length = (size_t)(to - from);
  if (length != 10 && length != 11) return false;
  return strchr("-dlbcps", from[0]) != NULL && AllIn(from + 1, from + 10, "rwxsStTl-");
}

bool IsMonth(const char *from, const char *to) {
  static const char MONTHS[] = "janfebmaraprmayjunjulaugsepoctnovdec";
  if (to - from != 3) return false;
  char lower[4];
  for (int i = 0; i < 3; i++) lower[i] = (char)(from[i] | 0x20);
  lower[3] = '\0';
  const char *found = strstr(MONTHS, lower);
  return found != NULL && (found - MONTHS) % 3 == 0;
}

bool IsDay(const char *from, const char *to) {
  return to > from && to - from <= 2 && AllIn(from, to, "0123456789");
}

// "12:34" or a year.
bool IsTimeOrYear(const char *from, const char *to) {
  if (to - from == 4 && AllIn(from, to, "0123456789")) return true;
  const char *colon = (const char *)memchr(from, ':', (size_t)(to - from));
  return colon != NULL && colon > from && colon < to - 1 && AllIn(from, colon, "0123456789") &&
         AllIn(colon + 1, to, "0123456789");
}

// In an "ls -l" line, where the name begins: after month, day and time (or
// year), wherever the owner and group columns put them. NULL when the line is
// not one.
const char *UnixNameStart(const char *line) {
  const char *mode = SkipBlanks(line);
  const char *at = FieldEnd(mode);
  if (!IsModeField(mode, at)) return NULL;
  for (;;) {
    const char *month = SkipBlanks(at);
    const char *monthEnd = FieldEnd(month);
    if (month == monthEnd) return NULL;
    at = monthEnd;
    if (!IsMonth(month, monthEnd)) continue;
    const char *day = SkipBlanks(monthEnd);
    const char *dayEnd = FieldEnd(day);
    const char *time = SkipBlanks(dayEnd);
    const char *timeEnd = FieldEnd(time);
    if (IsDay(day, dayEnd) && IsTimeOrYear(time, timeEnd)) return SkipBlanks(timeEnd);
  }
}

void TakeLine(ListingNames &names) {
  names.line[names.lineLength] = '\0';
  names.lineLength = 0;
  char name[LISTING_LINE_WIDTH];
  if (!ListingLineName(names.line, name, sizeof name)) return;
  size_t size = strlen(name) + 1;
  if (size > sizeof names.names - names.used) return;
  memcpy(names.names + names.used, name, size);
  names.used += size;
  names.count++;
}

}  // namespace

void ClearListingNames(ListingNames &names) {
  names.used = 0;
  names.count = 0;
  names.lineLength = 0;
}

void AddListingText(ListingNames &names, const char *text, size_t length) {
  for (size_t i = 0; i < length; i++) {
    char byte = text[i];
    if (byte == '\r' || byte == '\n') {
      if (names.lineLength > 0) TakeLine(names);
    } else if (names.lineLength < sizeof names.line - 1) {
      names.line[names.lineLength++] = byte;
    }
  }
}

void EndListingNames(ListingNames &names) {
  if (names.lineLength > 0) TakeLine(names);
}

bool ListingLineName(const char *line, char *name, size_t width) {
  name[0] = '\0';
  const char *start = UnixNameStart(line);
  const char *end;
  if (start != NULL) {
    end = start + strlen(start);
    const char *arrow = strstr(start, " -> ");
    if (arrow != NULL && SkipBlanks(line)[0] == 'l') end = arrow;
  } else {
    end = line + strlen(line);
    while (end > line && IsBlank(end[-1])) end--;
    start = end;
    while (start > line && !IsBlank(start[-1])) start--;
  }
  while (end > start && IsBlank(end[-1])) end--;
  size_t length = (size_t)(end - start);
  if (length == 0) return false;
  if (strncmp(SkipBlanks(line), "total ", 6) == 0 && AllIn(start, end, "0123456789")) return false;
  if ((length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.'))
    return false;
  // A name goes into a typed line, which takes no control byte and no 255.
  for (const char *p = start; p < end; p++) {
    unsigned char byte = (unsigned char)*p;
    if (byte < ' ' || byte == 127 || byte == 255) return false;
  }
  return CopyTextPart(name, width, start, length);
}

void CompleteName(const ListingNames &names, const char *prefix, char *completion, size_t width,
                  unsigned *matches) {
  size_t prefixLength = strlen(prefix);
  *matches = 0;
  size_t common = 0;  // of the first match: how much all matches share
  const char *first = NULL;
  for (size_t at = 0; at < names.used; at += strlen(names.names + at) + 1) {
    const char *name = names.names + at;
    if (strncmp(name, prefix, prefixLength) != 0) continue;
    if (++*matches == 1) {
      first = name;
      common = strlen(name);
      continue;
    }
    size_t same = 0;
    while (same < common && first[same] == name[same]) same++;
    common = same;
  }
  if (first == NULL)
    CopyText(completion, width, prefix);
  else
    CopyTextPart(completion, width, first, common);
}
