/*
 * Gives the browser and HTML view classes minimal bodies: the view can be created as a window and
 * keeps two border colours, but navigation loads nothing and the browser events are ignored.
 */
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
#include "shell/html_view.h"
CWebBrowser::CWebBrowser() {}
CWebBrowser::~CWebBrowser() {}
FX_BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
FX_END_MESSAGE_MAP()
FX_BEGIN_MESSAGE_MAP(CSkinHtmlView, CWnd)
FX_END_MESSAGE_MAP()
CSkinHtmlView::CSkinHtmlView() {}
CSkinHtmlView::~CSkinHtmlView() {}
bool CSkinHtmlView::Create(DWORD style, const RECT& rect, HWND parent, UINT id) { return CreateEx(0, nullptr, "", style, rect, parent, id); }
void CSkinHtmlView::SetBorderColors(COLORREF o, COLORREF i) { m_outerBorderColor = o; m_innerBorderColor = i; }
// Answers true for any argument, null included, without reading it.
bool CSkinHtmlView::Navigate(const char*) { return true; }
DWORD CSkinHtmlView::OnGetHostInfo(DWORD f) const { return f; }
void CSkinHtmlView::OnNavigateComplete2(const char*) {}
void CSkinHtmlView::OnDocumentComplete(const char*) {}
void CSkinHtmlView::OnCommandStateChange(UINT, bool) {}
