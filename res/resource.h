// Numbers of the program's resources and of the controls in its dialogs. The
// resource script and the C++ sources share this file, so it holds #defines only.
#pragma once

// Dialogs
#define IDD_ABOUTBOX 100
#define IDD_INSTALLER_DIALOG 102
#define IDD_README_DIALOG 139
#define IDD_INSTALL_DIALOG 141

// Strings
#define IDS_ABOUTBOX 101

// Icon and pictures
#define IDR_MAINFRAME 128
#define IDB_BACKGROUND 129
#define IDB_INSTALL_HOVER 130
#define IDB_INSTALL_NORMAL 131
#define IDB_INSTALL_PRESSED 132
#define IDB_CLOSE_PRESSED 133
#define IDB_ABOUT_NORMAL 134
#define IDB_ABOUT_PRESSED 135
#define IDB_CLOSE_HOVER 136
#define IDB_CLOSE_NORMAL 137
#define IDB_ABOUT_HOVER 138
#define IDB_STEP_ICONS 142

// Controls. The background picture of the main window is control 129, the
// same number as its bitmap.
#define IDC_BACKGROUND 129
#define IDC_INSTALL 1000
#define IDC_CLOSE 1001
#define IDC_ABOUT_TRANSLATION 1002
#define IDC_BROWSER 1003
#define IDC_STEP_LIST 1004
#define IDC_PROGRESS 1005
#define IDC_STATUS 1006

// The system menu item that opens the About box; system commands keep their
// low four bits for the system, so the item must be a multiple of 16.
#define IDM_ABOUTBOX 0x0010
