// Resource ids of the lobby shell (templates, controls, strings).
#pragma once

#define IDD_OP_PROGRESS 136
#define IDC_OP_TEXT 1010
