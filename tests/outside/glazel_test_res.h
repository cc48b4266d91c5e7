// Resource ids of the stand-in tests.
#pragma once

#define IDD_GLAZEL_TEST_DLG 9400
