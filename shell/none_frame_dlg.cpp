/*
 * Lets an embedded dialog page take part in skinning and hand Enter to its owner: it joins the
 * shared listener list while its window exists and answers the skin name query for itself.
 */
#include "shell/none_frame_dlg.h"

CNoneFrameDlg::CNoneFrameDlg(UINT templateId, HWND parent) : CDialog(templateId, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CNoneFrameDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_END_MESSAGE_MAP()

int CNoneFrameDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // Joined only after default creation succeeds, so a failed window leaves no listener behind.
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CNoneFrameDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

void CNoneFrameDlg::OnOK()
{
    if (m_owner)
        m_owner->OnOwnerCall(OC_PAGE_ENTER, 0, 0);
}

void CNoneFrameDlg::OnCancel()
{ }

BOOL CNoneFrameDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind != SKIN_QUERY_NAME)
        return FALSE;
    if (window && window == m_hWnd) {
        *skinIt = TRUE;
        text = "noneframedlg";
        return TRUE;
    }
    *skinIt = FALSE;
    return FALSE;
}
