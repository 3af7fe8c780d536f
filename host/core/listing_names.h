// The names of a folder's listing, as the door's listing file gives them, kept
// so that Tab at a prompt can complete one. Portable: no Windows header.
#pragma once
#include <stddef.h>

enum ListingNamesSize {
  LISTING_NAMES_SPACE = 32768,  // the names, each with its terminator; more are left out
  LISTING_LINE_WIDTH = 512,     // a longer listing line is cut
};

struct ListingNames {
  char names[LISTING_NAMES_SPACE];
  size_t used;
  unsigned count;
  char line[LISTING_LINE_WIDTH];  // the line the last piece of text left open
  size_t lineLength;
};

void ClearListingNames(ListingNames &names);
// Takes a piece of the listing; a line cut between two pieces goes on in the
// next. EndListingNames takes the last line, if it has no line end.
void AddListingText(ListingNames &names, const char *text, size_t length);
void EndListingNames(ListingNames &names);

// The name a listing line gives, into name: in a Unix "ls -l" line what follows
// the date and time (a link's name without " -> TARGET"), in any other line its
// last field. False for a line that names nothing: an empty one, "total N", "."
// and "..", and a name with a byte that a typed line cannot hold (a control
// byte, DEL, 255).
bool ListingLineName(const char *line, char *name, size_t width);

// The completion of prefix: *matches tells how many kept names begin with it,
// and completion gets the longest text that all of them begin with (prefix
// itself when none does).
void CompleteName(const ListingNames &names, const char *prefix, char *completion, size_t width,
                  unsigned *matches);
