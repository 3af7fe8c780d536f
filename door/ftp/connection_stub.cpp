/*
 * Makes StartConnection do nothing and passes ControlProc's messages on to DefWindowProcA.
 */
#include "ftp/connection.h"
#include "shell/exports.h"

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void StartConnection(Session &session) {}
