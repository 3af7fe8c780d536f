// What the test door does differently in its two builds.
#pragma once

// Deletes a file; true when it is gone.
bool RemoveFile(const char *path);
