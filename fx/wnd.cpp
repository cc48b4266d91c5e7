/*
 * Binds C++ objects to windows and routes each window's messages to its object. Objects() maps
 * handles to objects; Bind enters an object there and puts FxWndProc in front of the window's own
 * procedure, and Unbind undoes both. A message runs through FxWndProc, Dispatch and WindowProc to
 * the message map, and on to Default when no handler takes it. Creation is bracketed by
 * BeginCreate and EndCreate, with a hook doing the binding in between. At WM_NCDESTROY Dispatch
 * unbinds the object and calls PostNcDestroy, which may queue its deletion through FxDeleter.
 */
#include "fx/wnd.h"

#include "fx/ddx.h"
#include "fx/window_table.h"

#include <cassert>

namespace {

const char kWindowClass[] = "FxWnd";
const char kDeleterClass[] = "FxDeleter";
const UINT kDeleteMessage = WM_APP + 1;

HINSTANCE g_resourceModule = nullptr;

// The object waiting to be bound to the next window this thread creates.
thread_local CWnd* t_creating = nullptr;

// Looks the module up by the address of this very function, so code linked into a DLL gets the DLL
// and not the program. The reference count is left unchanged, so nobody has to free the handle.
HINSTANCE FxModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&FxModule), &module);
    return module;
}

bool RegisterFrameworkClass()
{
    // Set only on success, so a failed registration is tried again at the next creation.
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    // The class has no behaviour of its own: Bind replaces this procedure per window and keeps it
    // as m_previousProc, where Default ends up.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = FxModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class brush may be a system colour index plus one; the one keeps index 0 distinct from a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// The object of each bound window. Never freed: objects of windows that
// outlive static destruction still unbind through it.
CWindowTable<CWnd*>& Objects()
{
    static auto* table = new CWindowTable<CWnd*>;
    return *table;
}

}  // namespace

// Deletes objects of windows that destroyed themselves, from a message
// posted to a hidden window of the UI thread: by then no handler of the
// dead window is on the stack.
class FxDeleter {
public:
    // Must be called on the thread that owns the object: Window() belongs to the calling thread,
    // so the delete runs there, once that thread pumps messages again.
    static void Post(CWnd* object)
    {
        HWND target = Window();
        if (!target || !::PostMessageA(target, kDeleteMessage, 0, reinterpret_cast<LPARAM>(object)))
            assert(!"the deferred delete could not be posted");
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == kDeleteMessage) {
            delete reinterpret_cast<CWnd*>(lParam);
            return 0;
        }
        return DefWindowProcA(window, msg, wParam, lParam);
    }

    // One message-only window per thread, made on first use and made again if it has been
    // destroyed. Registering the class a second time just fails, so that result is not looked at.
    static HWND Window()
    {
        thread_local HWND window = nullptr;
        if (window && ::IsWindow(window))
            return window;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = FxModule();
        wc.lpszClassName = kDeleterClass;
        RegisterClassA(&wc);
        window = CreateWindowA(kDeleterClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, FxModule(),
                               nullptr);
        return window;
    }
};

void FxSetResourceModule(HINSTANCE module)
{
    g_resourceModule = module;
}

HINSTANCE FxGetResourceModule()
{
    return g_resourceModule ? g_resourceModule : GetModuleHandleA(nullptr);
}

LRESULT CALLBACK FxWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = Objects().Find(window);
    // The table entry counts only while the object still names this window; otherwise the message
    // gets the system's default handling.
    if (!object || object->m_hWnd != window)
        return DefWindowProcA(window, msg, wParam, lParam);
    return object->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK FxCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_creating) {
        CWnd* object = t_creating;
        // Cleared before binding, so that only the first window created after BeginCreate is
        // taken. Windows that its handlers create in turn are left alone.
        t_creating = nullptr;
        object->Bind(reinterpret_cast<HWND>(wParam));
        // Ownership follows only from a successful Bind; the destructor destroys the window on the
        // strength of this flag.
        object->m_createdHere = object->m_subclassed;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

CWnd::~CWnd()
{
    for (CurrentMessage* frame = m_current; frame; frame = frame->outer)
        frame->objectGone = true;
    if (!m_hWnd)
        return;
    if (m_subclassed && m_createdHere) {
        // Destroyed with its object: the window's messages end here, before
        // the derived parts are gone.
        HWND window = m_hWnd;
        // Unbind clears m_hWnd, which is why the handle was copied first. A window that is merely
        // attached reaches neither branch and stays alive.
        Unbind();
        ::DestroyWindow(window);
    } else if (m_subclassed) {
        UnsubclassWindow();
    }
    m_hWnd = nullptr;
}

// Finds subclassed and created windows only. Attach makes no table entry, so an attached window
// yields null here.
CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    CWnd* object = Objects().Find(window);
    return object && object->m_hWnd == window ? object : nullptr;
}

void CWnd::Bind(HWND window)
{
    // The entry and m_hWnd must both be in place before the procedure is swapped, because
    // FxWndProc needs the two to agree before it dispatches anything.
    if (!Objects().Set(window, this))
        return;  // out of memory: the window keeps its own procedure
    m_hWnd = window;
    m_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FxWndProc)));
    m_subclassed = true;
}

void CWnd::Unbind()
{
    if (!m_hWnd || !m_subclassed)
        return;
    Objects().EraseIf(m_hWnd, this);
    // The old procedure goes back only if ours is still the outermost. If someone subclassed the
    // window after us, writing it back would cut their procedure out of the chain.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &FxWndProc)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    m_subclassed = false;
    m_createdHere = false;
    m_hWnd = nullptr;
}

// Must be paired with EndCreate on the same thread, around a single creating call. The hook covers
// the current thread only, and t_creating is thread local as well, so windows made by other
// threads are not picked up.
void CWnd::BeginCreate()
{
    assert(!m_hWnd);
    t_creating = this;
    m_createHook = SetWindowsHookExA(WH_CBT, &FxCbtHook, nullptr, GetCurrentThreadId());
}

void CWnd::EndCreate()
{
    // Still set when the creating call failed before the hook saw a window; left behind, it would
    // bind this object to some unrelated later window.
    if (t_creating == this)
        t_creating = nullptr;
    if (m_createHook) {
        UnhookWindowsHookEx(m_createHook);
        m_createHook = nullptr;
    }
}

bool CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    const RECT& rect, HWND parent, UINT id, void* param)
{
    if (m_hWnd)
        return false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!className) {
        if (!RegisterFrameworkClass())
            return false;
        className = kWindowClass;
        // Window classes are looked up per module, so the instance must be the one the class was
        // registered with.
        instance = FxModule();
    }
    BeginCreate();
    // The menu argument carries the control id for a child window. For other styles the id is
    // ignored.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    HWND window = CreateWindowExA(exStyle, className, title ? title : "", style, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                  menu, instance, param);
    EndCreate();
    // The handle alone is not enough: the binding must have succeeded and must still stand after
    // the creation messages have run.
    return window != nullptr && m_hWnd == window;
}

bool CWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect,
                  HWND parent, UINT id)
{
    return CreateEx(0, className, title, style, rect, parent, id);
}

bool CWnd::SubclassWindow(HWND window)
{
    // An object holds one window and a window has one object; a second binding on either side is
    // refused.
    if (m_hWnd || !window || FromHandle(window))
        return false;
    Bind(window);
    // The window belongs to someone else, so the destructor will only unbind it.
    m_createdHere = false;
    return m_subclassed;
}

bool CWnd::SubclassDlgItem(UINT id, HWND parent)
{
    return SubclassWindow(::GetDlgItem(parent, static_cast<int>(id)));
}

// Gives the window back alive. Unbind returns early for an attached window, so m_hWnd is cleared
// here too.
HWND CWnd::UnsubclassWindow()
{
    HWND window = m_hWnd;
    Unbind();
    m_hWnd = nullptr;
    return window;
}

void CWnd::Attach(HWND window)
{
    assert(!m_subclassed);
    m_hWnd = window;
}

HWND CWnd::Detach()
{
    if (m_subclassed)
        return UnsubclassWindow();
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    return window;
}

// An attached window sends this object no WM_NCDESTROY, so the handle is dropped by hand first. A
// subclassed window clears it through Dispatch while it is being destroyed.
bool CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return false;
    if (!m_subclassed) {
        HWND window = Detach();
        return ::DestroyWindow(window) != FALSE;
    }
    return ::DestroyWindow(m_hWnd) != FALSE;
}

void CWnd::DestroyAndDelete()
{
    if (m_hWnd && m_subclassed) {
        // Must be set before the destroying call, since PostNcDestroy reads it while that call is
        // still running.
        m_deleteAfterDestroy = true;
        ::DestroyWindow(m_hWnd);
    } else {
        if (m_hWnd)
            DestroyWindow();
        FxDeleter::Post(this);
    }
}

LRESULT CWnd::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Frames live on the stack and link outward. If a WM_SIZE handler sends WM_SETTEXT to its own
    // window, the inner frame is current during the send, and WM_SIZE is current again afterwards,
    // so Default passes on the right message.
    CurrentMessage current = {msg, wParam, lParam, m_current, false};
    m_current = &current;
    LRESULT result = 0;
    try {
        result = WindowProc(msg, wParam, lParam);
    } catch (...) {
        // A handler must not throw; the message ends with its default result.
        assert(!"exception in a message handler");
        result = 0;
    }
    // The frame is on this stack and can be read even after the object is deleted; no member may
    // be touched past this point in that case.
    if (current.objectGone)
        return result;
    m_current = current.outer;
    // Skipped when a handler has already released the window. Nothing of the object is used after
    // PostNcDestroy, so an override may delete it.
    if (msg == WM_NCDESTROY && m_hWnd) {
        Unbind();
        PostNcDestroy();
    }
    return result;
}

// A handler that returns false passes the message on, and whatever it wrote to result is dropped
// in favour of Default's value.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (msg == WM_COMMAND) {
        if (OnCommand(wParam, lParam, result))
            return result;
    } else if (msg == WM_NOTIFY) {
        if (OnNotify(wParam, lParam, &result))
            return result;
    } else if (ProcessWindowMessage(msg, wParam, lParam, result)) {
        return result;
    }
    return Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return ProcessWindowMessage(WM_COMMAND, wParam, lParam, result);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ProcessWindowMessage(WM_NOTIFY, wParam, lParam, *result);
}

bool CWnd::ProcessWindowMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

// Works from the frame and not from arguments, so it forwards the values the message arrived with.
// Outside a message, or once the window is released, it returns 0.
LRESULT CWnd::Default()
{
    if (!m_current || !m_hWnd)
        return 0;
    if (m_previousProc)
        return CallWindowProcA(m_previousProc, m_hWnd, m_current->msg, m_current->wParam,
                               m_current->lParam);
    return DefWindowProcA(m_hWnd, m_current->msg, m_current->wParam, m_current->lParam);
}

void CWnd::PostNcDestroy()
{
    if (m_deleteAfterDestroy) {
        m_deleteAfterDestroy = false;
        FxDeleter::Post(this);
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

bool FxPreTranslate(MSG* msg)
{
    for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
        CWnd* object = CWnd::FromHandle(window);
        if (object && object->PreTranslateMessage(msg))
            return true;
        // GetParent returns the owner for a popup, so without this stop the walk would leave a
        // dialog and offer its keys to the owner window.
        if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            break;
    }
    return false;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
}

bool CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, msg, wParam, lParam) != FALSE;
}

// Each child gets the message before its own descendants do. The wrapper is attached, not
// subclassed, so the child's procedure and binding stay as they are.
void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, bool deep) const
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessageA(child, msg, wParam, lParam);
        if (deep && ::GetWindow(child, GW_CHILD)) {
            CWnd wrapper;
            wrapper.Attach(child);
            wrapper.SendMessageToDescendants(msg, wParam, lParam, true);
            wrapper.Detach();
        }
    }
}

void CWnd::DoDataExchange(CDataExchange*)
{ }

// Makes one exchange pass through the DoDataExchange override; FALSE means the pass recorded a
// failure.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate != FALSE);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

int CWnd::RunModalLoop()
{
    ++m_modalDepth;
    m_modalEnded = false;
    m_modalResult = -1;
    HWND window = m_hWnd;
    MSG msg;
    while (!m_modalEnded) {
        // The peek leaves the message in the queue and only tells whether GetMessage would wait,
        // so the idle hook runs once before each wait. That hook may end the loop, hence the
        // second test.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            OnModalIdle();
        if (m_modalEnded)
            break;
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // Leave WM_QUIT for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!FxPreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // A message just dispatched may have destroyed the window; without this test the loop
        // would wait on for an end that nobody announces.
        if (!::IsWindow(window))
            break;
    }
    --m_modalDepth;
    int result = m_modalEnded ? m_modalResult : -1;
    m_modalEnded = false;
    return result;
}

// The first result wins: later calls, and calls with no loop running, do nothing.
void CWnd::EndModalLoop(int result)
{
    if (m_modalDepth == 0 || m_modalEnded)
        return;
    m_modalResult = result;
    m_modalEnded = true;
    // Wakes a loop that waits in GetMessage.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

// Turns edges into a size: {10, 20, 110, 70} is placed at 10, 20 with width 100 and height 50.
bool CWnd::MoveWindow(const RECT& rect, bool repaint) const
{
    return ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        repaint) != FALSE;
}

bool CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) const
{
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint) != FALSE;
}

bool CWnd::SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) const
{
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags) != FALSE;
}

CRect CWnd::GetClientRect() const
{
    CRect rect;
    ::GetClientRect(m_hWnd, &rect);
    return rect;
}

CRect CWnd::GetWindowRect() const
{
    CRect rect;
    ::GetWindowRect(m_hWnd, &rect);
    return rect;
}

// Maps the rectangle as two points, its top left and bottom right corners; the null window stands
// for the screen.
void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ClientToScreen(RECT* rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

CString CWnd::GetWindowText() const
{
    CString text;
    // The reported length leaves out the terminator, while GetWindowTextA counts it in the buffer
    // size, hence the one added below. A length of 0 gives an empty string.
    int length = ::GetWindowTextLengthA(m_hWnd);
    if (length > 0) {
        char* buffer = text.GetBuffer(length);
        ::GetWindowTextA(m_hWnd, buffer, length + 1);
        text.ReleaseBuffer();
    }
    return text;
}

CString CWnd::GetDlgItemText(int id) const
{
    CWnd item;
    item.Attach(::GetDlgItem(m_hWnd, id));
    CString text = item.m_hWnd ? item.GetWindowText() : CString();
    item.Detach();
    return text;
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) const
{
    DWORD style = GetStyle();
    // A bit in both masks ends up set, because add is applied last: style 5, remove 1, add 3 gives
    // 4 | 3 = 7.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // Frame styles are cached by the system, so a caller changing them passes SWP_FRAMECHANGED
    // here to have the frame recomputed.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return true;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) const
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return true;
}

// Returns the icon the window had before, as WM_SETICON does.
HICON CWnd::SetIcon(HICON icon, bool big) const
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::CenterWindow(HWND alternate) const
{
    HWND around = alternate ? alternate : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is centred in its parent, whatever alternate was given.
    if (GetStyle() & WS_CHILD)
        around = ::GetParent(m_hWnd);
    CRect area;
    if (around && ::IsWindowVisible(around) && !::IsIconic(around)) {
        ::GetWindowRect(around, &area);
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    CRect self = GetWindowRect();
    // With an area from 100 to 1100 and a window 400 wide, x is 100 + (1000 - 400) / 2 = 400. A
    // window larger than the area gets an offset below the area's start.
    int x = area.left + (area.Width() - self.Width()) / 2;
    int y = area.top + (area.Height() - self.Height()) / 2;
    // SetWindowPos takes a child's position in its parent's client coordinates, so the screen
    // position is replaced by one without the parent's origin.
    if (GetStyle() & WS_CHILD) {
        CRect parentClient;
        ::GetClientRect(around, &parentClient);
        x = (parentClient.Width() - self.Width()) / 2;
        y = (parentClient.Height() - self.Height()) / 2;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
