// The note kept beside a download that broke, so that a later download of the
// same remote file can go on from where it stopped: what the file is (server,
// directory, remote name), where its part lies (the local name in the transfer
// folder), how much of it came, the size the server gave it, and the day it broke.
// Plain lines that a sysop can read. Portable.
#pragma once
#include "core/download_record.h"

// The widths of the session's own fields that a note holds.
enum PartialNoteWidth {
  NOTE_SERVER_WIDTH = 56,  // a server name and ":" with its port
  NOTE_DIRECTORY_WIDTH = 50,
  NOTE_REMOTE_WIDTH = 50,
  NOTE_LOCAL_WIDTH = 50,  // a long name (LongNames) as well as an 8.3 one
  // Every line at its widest, with room to spare.
  PARTIAL_NOTE_TEXT_WIDTH = 320,
};

struct PartialNote {
  char server[NOTE_SERVER_WIDTH];
  char directory[NOTE_DIRECTORY_WIDTH];
  char remote[NOTE_REMOTE_WIDTH];
  char local[NOTE_LOCAL_WIDTH];
  long bytes;  // what the local part holds
  long size;   // the remote file's size as the server named it; -1 when it did not
  RecordDate date;
};

// "Server: ...\r\n" and so on, one line for each field; a line end inside a name
// is cut there.
void FormatPartialNote(char (&text)[PARTIAL_NOTE_TEXT_WIDTH], const PartialNote &note);
// The note that text holds; false when a line is missing or a number or the
// date is not one, or the local name is empty.
bool ParsePartialNote(const char *text, PartialNote *note);
// Whether the note names the same remote file.
bool NoteNamesFile(const PartialNote &note, const char *server, const char *directory,
                   const char *remote);
// Whole days from the note's date to today; negative when the clock went back.
long NoteAgeInDays(const PartialNote &note, RecordDate today);
