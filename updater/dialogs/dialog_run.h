// The library's two dialog exports, run on the caller's UI thread.
#pragma once

#include "updater/include/wendrel.h"

// UpgradeDownloadDialog: 0 outside the handling of a sent message or when
// the dialog could not be made (request->dialog then stays 0); 1 once the
// run is over and the dialog gone.
int32_t RunDownloadDialog(UPD_DOWNLOAD_INFO* info, UPD_DIALOG_REQUEST* request, HWND parent);
// UpgradeSelectDialog: 1 when the dialog ran, 0 when it could not be made
// (the list is then unchanged).
int32_t RunSelectDialog(UPD_PROJECT_INFO* project, UPD_FILE_LIST* list, HWND parent);
