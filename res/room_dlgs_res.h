// Resource ids of the room window's own dialogs (res/room_dlgs.rc). The
// two progress boxes use the shell's IDD_OP_PROGRESS (136, text 1010).
#pragma once

// ---- Find a seat ----
#define IDD_ROOM_FIND 142
#define IDC_FIND_ONE_FREE 1011
#define IDC_FIND_TWO_FREE 1012
#define IDC_FIND_MORE_FREE 1013
#define IDC_FIND_EMPTY 1014
#define IDC_FIND_SEARCH 1008
#define IDC_FIND_JOIN 1009

// ---- Room settings and its page ----
#define IDD_ROOM_CONFIG_PAGE 147
#define IDD_ROOM_CONFIG 150
#define IDC_CFG_PASSWORD_CHECK 1002
#define IDC_CFG_PASSWORD 1021
#define IDC_CFG_INVITE_NONE 1023
#define IDC_CFG_INVITE_ALL 1024
#define IDC_CFG_INVITE_FRIENDS 1025
#define IDC_CFG_CALL_NONE 1026
#define IDC_CFG_CALL_ALL 1027
#define IDC_CFG_CALL_FRIENDS 1028
#define IDC_CFG_IP_CHECK 1033
#define IDC_CFG_IP_COUNT 1034
#define IDC_CFG_OWN_LABEL 1035
#define IDC_CFG_FRIENDS_LABEL 1036
#define IDC_CFG_OWN_COLOUR 1119
#define IDC_CFG_FRIENDS_COLOUR 1120
#define IDC_CFG_OWN_SAMPLE 1121
#define IDC_CFG_FRIENDS_SAMPLE 1122

// ---- Table password ----
#define IDD_ENTER_PSWD 148
#define IDC_PSWD_EDIT 1022

// ---- Player tip ----
#define IDD_ROOM_TIP 176
#define IDC_TIP_NAME 1073
#define IDC_TIP_BEANS 1082
#define IDC_TIP_SCORE 1083
#define IDC_TIP_LEVEL 1084
#define IDC_TIP_LOSSES 1085
#define IDC_TIP_WINS 1086
#define IDC_TIP_DRAWS 1087
#define IDC_TIP_FLEES 1088
#define IDC_TIP_WIN_RATE 1090
#define IDC_TIP_FLEE_RATE 1091
