// Resource ids of the strongbox pages for beans: game deposits and
// withdrawals, gifts and their confirmation, the gift log and its detail,
// and the password page (res/bank_pages.rc).
#pragma once

#define IDD_BANK_EXCHANGE 145
#define IDD_BANK_SEND 146
#define IDD_BANK_PWD 158
#define IDD_BANK_ENSURE 177
#define IDD_BANK_LOG 188
#define IDD_BANK_LOG_DETAIL 195

// Game deposits and withdrawals.
#define IDC_EXCHANGE_DEPOSIT 1008
#define IDC_EXCHANGE_WITHDRAW 1009
#define IDC_EXCHANGE_REFRESH 1010
#define IDC_EXCHANGE_BANK 1015
#define IDC_EXCHANGE_GAME_BEANS 1017
#define IDC_EXCHANGE_AMOUNT 1020
#define IDC_EXCHANGE_GAME 1078

// Gifts.
#define IDC_SEND_GIVE 1008
#define IDC_SEND_REFRESH 1009
#define IDC_SEND_BANK 1020
#define IDC_SEND_WHO 1022
#define IDC_SEND_AMOUNT 1023
#define IDC_SEND_KIND 1058
#define IDC_SEND_WHO_LABEL 1073

// The gift confirmation.
#define IDC_ENSURE_NAME 1022
#define IDC_ENSURE_ID 1074
#define IDC_ENSURE_ICON 1095
#define IDC_ENSURE_AMOUNT 1129

// The password page.
#define IDC_BANKPWD_OLD 1022
#define IDC_BANKPWD_NEW 1023
#define IDC_BANKPWD_CONFIRM 1024

// The gift log and its detail.
#define IDC_LOG_LIST 1001
#define IDC_LOG_NEXT 1010
#define IDC_LOG_LAST 1011
#define IDC_LOG_QUERY 1012
#define IDC_LOG_PAGE_TEXT 1125
#define IDC_LOG_FIRST 1126
#define IDC_LOG_PREVIOUS 1127
#define IDC_LOG_PLACE 1128
#define IDC_DETAIL_AMOUNT 1075
#define IDC_DETAIL_KIND 1076
#define IDC_DETAIL_DATE 1077
#define IDC_DETAIL_NUMBER 1078
#define IDC_DETAIL_NAME 1132
#define IDC_DETAIL_ID 1133
