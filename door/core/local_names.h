// Local names in the transfer folder for Show transfers and downloads: 8.3
// names, or with LongNames the remote name kept in its shape.
// Portable.
#pragma once
#include <stddef.h>

enum { SHORT_NAME_WIDTH = 14 };

// The part after the last "/", leading dots skipped, at most 8 characters of base
// and up to 3 after the last dot. A space, \ : * ? " < > |, bytes below 32 and
// DEL and the C1 controls (0x7F to 0x9F) become "_", and a device name (IsDeviceName, common/device_names.h) as base gets
// a leading "_": no remote name can reach outside the transfer folder or open a
// device. The longest device name has 7 characters, so the prefixed base still
// keeps within 8 and nothing of the name is lost.
void MakeShortName(const char *remoteName, char (&shortName)[SHORT_NAME_WIDTH]);

typedef bool (*PathExists)(const char *path, void *context);
// A name that does not exist in folder: the short name, then with counter digits
// worked in until nothing of that name exists; a candidate whose base is a device
// name counts as existing (the digits can make "LPT" into "LPT1"). False when the
// next candidate would pass 13 characters or the path would not fit pathWidth: the
// transfer is refused, and localName and localPath are left as they were.
bool MakeUniqueLocalName(const char *remoteName, const char *folder,
                         char (&localName)[SHORT_NAME_WIDTH], char *localPath, int pathWidth,
                         PathExists exists, void *context);

// LongNames: the part after the last "/", leading dots skipped, with the same
// character and device-name rules as MakeShortName, cut to room characters (the
// part after the last dot is kept whole when the base can give way).
void MakeLongName(const char *remoteName, char *name, size_t room);
// A name that does not exist in folder: the long name, then with counter digits
// put before its last dot ("demo-data0.bin"), the base cut to make room for
// them, until nothing of that name exists; a device name counts as existing.
// The name is at most nameWidth - 1 characters and leaves the path within
// pathWidth. False, with localName and localPath left as they were, when no
// candidate fits.
bool MakeUniqueLongName(const char *remoteName, const char *folder, char *localName,
                        size_t nameWidth, char *localPath, int pathWidth, PathExists exists,
                        void *context);
