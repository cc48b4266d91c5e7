// Resource ids of the shell's tests.
#pragma once

#define IDD_TEST_PAGE 9300
#define IDC_TEST_PAGE_EDIT 9301
