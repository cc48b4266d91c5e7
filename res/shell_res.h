// Resource ids of the lobby shell (templates, controls, strings).
#pragma once

#define IDD_OP_PROGRESS 136
#define IDC_OP_TEXT 1010

// Identity check (res/identify.rc).
#define IDD_IDENTIFY 206
#define IDC_IDENTIFY_SEPARATOR 1062
#define IDC_IDENTIFY_REFRESH 1012
#define IDC_IDENTIFY_CODE 1133
#define IDC_IDENTIFY_PICTURE 1134
#define IDC_IDENTIFY_NUMBER 1135
#define IDC_IDENTIFY_LINK 1136
#define IDC_IDENTIFY_BANNER 1138
#define IDC_IDENTIFY_NUMBER_LABEL 1139
#define IDC_IDENTIFY_NUMBER_HINT 1140
