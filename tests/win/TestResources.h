/*
 * Gives ids to the test dialogs, their controls and their strings.
 */
#pragma once

#define IDD_PROBE 200
#define IDD_PLACED 201
#define IDC_DRAWN 1000
#define IDC_TEXT 1001
#define IDS_ABOUT 101
#define IDS_MISSING 199
