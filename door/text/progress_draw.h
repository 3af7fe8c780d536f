// Progress=1: the counter line of a text-mode Show or download with the size,
// the percent, the rate and the time left (core/progress_line.h), redrawn in
// place at most four times a second. Each call returns false when the key is off:
// the described counter is drawn instead.
#pragma once
#include "shell/session.h"

// The transfer's clock starts.
void StartProgress(Session &session);
// Redraws the line when the count changed and a quarter second has passed.
bool DrawProgress(Session &session);
// The line at the end: the total and the mean rate.
bool DrawProgressTotal(Session &session);
// The line once the caller has cancelled: "cancelled at N bytes"; it is not
// redrawn after that.
bool DrawProgressCancelled(Session &session);
