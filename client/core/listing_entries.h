// Listing lines to list entries. The door hands the client the server's LIST
// answer as a file; each line in the usual long form ("drwxr-xr-x 2 ftp ftp 512
// Jan 10 12:34 pub") becomes a folder or file entry text for the browser's two
// lists. Portable: no Windows header.
#pragma once
#include <stddef.h>

// Working widths while reading, terminator included.
enum ListingWidth {
  LISTING_LINE_WIDTH = 246,
  ENTRY_NAME_WIDTH = 30,
  ENTRY_SIZE_WIDTH = 12,
  ENTRY_DATE_WIDTH = 20,
  ENTRY_TEXT_WIDTH = 200,
};

// The most entries each listing list keeps (".." counts among the folders).
enum { LISTING_LIST_MAX = 500 };

enum ListingKind { LISTING_SKIPPED, LISTING_FOLDER, LISTING_FILE };

// Where ReadListingLine gets its bytes: the next byte (0 to 255), or -1 at the
// end of the file.
typedef int (*ListingByteSource)(void *context);

// Reads one line: bytes up to a carriage return, which ends it; the byte after
// the carriage return (the line feed) is read and dropped. Line feeds at the
// start of a line are skipped: a line that ends in CR CR LF (servers that turn
// LF into CR LF send a listing so) leaves its LF there. True only when that
// byte could be read: a file that ends before a carriage return, or right after
// one, ends the reading, and that last line is not used. A longer line than the
// buffer holds keeps its first characters; the rest up to its end is dropped.
bool ReadListingLine(ListingByteSource source, void *context, char (&line)[LISTING_LINE_WIDTH]);

// The kind of the line by its first character ("d" folder, "-" file, anything
// else skipped) and, for a folder or file, its entry text:
//   folder: the name filled with spaces to 12 characters, a space, the date;
//   file:   the name, a space, spaces so that the size ends in column 28, the
//           size, a space, the date.
// The name is field 9, the size field 5, the date fields 6, 7 and 8 with single
// spaces; a missing field is empty.
ListingKind ListingLineEntry(const char *line, char (&entry)[ENTRY_TEXT_WIDTH]);

// A folder entry that begins with ".." is not listed: the list has its own "..".
bool IsListedFolder(const char *entry);

// The name of a list entry: its text up to the first space.
void EntryName(const char *entry, char (&name)[ENTRY_TEXT_WIDTH]);

// What a double click on a folder entry asks of the door.
enum FolderRequest { FOLDER_UP, FOLDER_CHANGE };
// ".." asks for the folder above; any other name for that folder.
FolderRequest FolderEntryRequest(const char *name);
