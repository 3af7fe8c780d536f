// The 16-bit door draws the described counter only: see text/progress_draw.h.
#include "text/progress_draw.h"

void StartProgress(Session &) {}
bool DrawProgress(Session &) { return false; }
bool DrawProgressTotal(Session &) { return false; }
bool DrawProgressCancelled(Session &) { return false; }
