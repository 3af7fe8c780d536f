// WinSock start-up and clean-up around each visit. Both leave their message in
// messageText on failure.
#pragma once

bool StartWinSock();
bool StopWinSock();
