// Resume (ZENKO.INI Resume=1): a download that breaks keeps its part in the
// transfer folder with a note of what it is (Folder + "PART<node>.TXT"), one per
// node; the node's next download of the same remote file goes on from there. A
// kept part is never recorded or offered; it goes after its download completes,
// when another break on the node replaces it, and when it is older than
// KeepPartialDays.
#pragma once
#include "shell/session.h"

// At the visit's start, with Resume on: the node's kept part and its note go
// when the note is older than KeepPartialDays, or cannot be read.
void RemoveStalePartial(HWND node);
// Before a download makes its file: with a kept part of the same remote file,
// of the length its note gives, localName and localPath become the part's and
// resumeFrom its length (notedSize the remote size its note gave); otherwise
// resumeFrom is 0.
void FindPartialToResume(Session &session);
// A download broke (cancel, lost connection, timeout, reset, refusal): true
// when Resume keeps its part, with the note written; the file is then no longer
// the session's to delete, offer or record. False for a part of no byte, a
// file that is longer than the server said it is, or Resume off.
bool KeepPartial(Session &session);
// The download completed, or its part was deleted: a note that names its file
// goes.
void ForgetPartial(Session &session);
