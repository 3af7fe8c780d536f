// The ids of the client's dialog templates and their controls, shared by the
// dialog layout (dialogs.layout) and the C++ code. Plain #defines: the resource
// compiler and win16/dlg16.py read this.
#pragma once

// Browser and transfer box, in English and in German.
#define IDD_BROWSER_ENGLISH 101
#define IDD_BROWSER_GERMAN 102
#define IDD_TRANSFER_ENGLISH 105
#define IDD_TRANSFER_GERMAN 106

// Browser (templates 101 and 102).
#define IDC_CONNECT 1001
#define IDC_SERVER 1003
#define IDC_STATUS 1004
#define IDC_DIRECTORY 1005
#define IDC_CHANGE 1006
#define IDC_FILES 1007
#define IDC_FOLDERS 1008

// Transfer box (templates 105 and 106): Cancel is the standard cancel id, and
// the byte count is a static text of id -1.
#define IDC_TRANSFER_CANCEL 2
#define IDC_LABEL -1
