// Resource ids of the strongbox window, its login, creation and options
// dialogs (res/bank.rc).
#pragma once

#define IDD_BANK 144
#define IDD_CREATE_BANK 160
#define IDD_BANK_LOGIN 168
#define IDD_BANK_LOGOUT 171
#define IDD_BANK_CONFIG 172

// The strongbox window.
#define IDC_BANK_TREE 1067
#define IDC_BANK_FRAME 1070

// The login and creation dialogs.
#define IDC_BANK_PASSWORD 1022
#define IDC_BANK_CONFIRM 1023

// The options page and the close options dialog.
#define IDC_BANK_LOGOUT_NOW 1032
#define IDC_BANK_LOGOUT_IDLE 1069
#define IDC_BANK_LOGOUT_AT_EXIT 1070
#define IDC_BANK_NO_ASK 1076
#define IDC_BANK_MINUTES 1078
#define IDC_BANK_DONT_SHOW 1089
