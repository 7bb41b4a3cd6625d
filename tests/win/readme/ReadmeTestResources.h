#pragma once

// The program's own resources come from res/; these numbers stay clear of them.
#define IDD_CONTROL_BETWEEN 300
#define IDC_FIRST 301
#define IDC_BETWEEN 302
#define IDC_LAST 303
