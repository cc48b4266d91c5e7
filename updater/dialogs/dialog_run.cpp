/*
 * Checks the caller's arguments, registers the common controls and runs one modal dialog on the
 * calling thread. The return value tells whether a dialog ran, not what the user chose: that
 * travels in the answers to the progress messages or in the file list.
 */
#include "updater/dialogs/dialog_run.h"

#include "updater/dialogs/download_dlg.h"
#include "updater/dialogs/select_dlg.h"
#include "updater/support/upgrade_app.h"

#include <commctrl.h>

#include <memory>
#include <new>

namespace {

void RegisterControlClasses()
{
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
}

}  // namespace

int32_t RunDownloadDialog(UPD_DOWNLOAD_INFO* info, UPD_DIALOG_REQUEST* request, HWND parent)
{
    // The dialog replies to the sent message itself once its window exists, so one must be in
    // progress here.
    if (!InSendMessage() || !info || !request)
        return 0;
    RegisterControlClasses();
    // The compact dialog's picture is drawn with GDI+.
    CGdiplusToken gdiplus;
    // Declared after the GDI+ token, so the dialog is destroyed first.
    std::unique_ptr<CDownloadDlgBase> dialog;
    if (request->style == 2)
        dialog.reset(new (std::nothrow) CUpgradeDownloadDlg2(*info, request, parent));
    else
        dialog.reset(new (std::nothrow) CUpgradeDownloadDlg(*info, request, parent));
    if (!dialog)
        return 0;
    return dialog->DoModal() == -1 && !request->dialog ? 0 : 1;
}

int32_t RunSelectDialog(UPD_PROJECT_INFO* project, UPD_FILE_LIST* list, HWND parent)
{
    // Null entries pass only with a count of 0.
    if (!project || !list || (list->count && !list->entries) || list->count > list->capacity)
        return 0;
    RegisterControlClasses();
    CUpgradeSelectDlg dialog(project, list, parent);
    return dialog.DoModal() == -1 ? 0 : 1;
}
