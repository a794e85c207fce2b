/*
 * Runs a thread's message loop and keeps the module-level registries around it. CMessageLoop keeps
 * fixed tables of message filters and idle handlers: filters may claim a message before it is
 * translated, and idle handlers run while the queue is empty. CAppModule maps each thread to at
 * most one loop and supplies the instance that resources are loaded from. The module that runs
 * Init, or else the first one constructed, is the one AtlResourceInstance consults.
 */
#include "atl_app.h"

// Cleared when that module is destroyed, so AtlResourceInstance never reaches a dead module.
static CAppModule* gModule = nullptr;

// Falls back to the executable's own handle when no module is registered or its resource instance
// is null.
HINSTANCE AtlResourceInstance()
{
    if (gModule && gModule->GetResourceInstance()) return gModule->GetResourceInstance();
    return ::GetModuleHandle(NULL);
}

// Adds p to the table unless it is there or the table is full.
template <class P>
static BOOL TableAdd(P* table, int& count, P p)
{
    if (!p || count >= ATL_MAX_FILTERS) return FALSE;
    for (int i = 0; i < count; i++)
        if (table[i] == p) return FALSE;
    table[count++] = p;
    return TRUE;
}

// Shifts the later entries down so order is kept, and nulls the freed slot; returns FALSE when p
// is absent.
template <class P>
static BOOL TableRemove(P* table, int& count, P p)
{
    for (int i = 0; i < count; i++) {
        if (table[i] != p) continue;
        for (int j = i + 1; j < count; j++) table[j - 1] = table[j];
        table[--count] = nullptr;
        return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter) { return TableAdd(m_filters, m_filterCount, filter); }
BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) { return TableRemove(m_filters, m_filterCount, filter); }
BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler) { return TableAdd(m_idleHandlers, m_idleCount, handler); }
BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* handler) { return TableRemove(m_idleHandlers, m_idleCount, handler); }

// Asks the newest filter first; the first TRUE stops the search, and the message is then neither
// translated nor dispatched.
BOOL CMessageLoop::PreTranslateMessage(MSG* pMsg)
{
    for (int i = m_filterCount - 1; i >= 0; i--)
        if (m_filters[i] && m_filters[i]->PreTranslateMessage(pMsg)) return TRUE;
    return FALSE;
}

// Every handler runs; the result is TRUE if any of them wants more idle time.
BOOL CMessageLoop::OnIdle(int)
{
    BOOL again = FALSE;
    for (int i = 0; i < m_idleCount; i++)
        if (m_idleHandlers[i] && m_idleHandlers[i]->OnIdle()) again = TRUE;
    return again;
}

// While the queue is empty, OnIdle runs with a rising count until it returns FALSE; GetMessage
// then blocks. An error (-1) keeps the loop running. WM_QUIT ends it, and its wParam is returned,
// so PostQuitMessage(3) makes Run return 3.
int CMessageLoop::Run()
{
    MSG msg = {};
    bool idle = true;
    int idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        BOOL got = ::GetMessage(&msg, NULL, 0, 0);
        if (got == -1) {
            ATLTRACE("::GetMessage returned -1 (error)\n");
            continue;
        }
        if (!got) {
            ATLTRACE("CMessageLoop::Run - exiting\n");
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        // Idle handlers run again once the input that may have changed something is done.
        if (msg.message != WM_PAINT && msg.message != WM_TIMER && msg.message != WM_MOUSEMOVE &&
            msg.message != WM_NCMOUSEMOVE && msg.message != 0x0118 /* caret blink */) {
            idle = true;
            idleCount = 0;
        }
    }
    return (int)msg.wParam;
}

// The first module constructed becomes the global one; Init takes the role over regardless.
CAppModule::CAppModule()
{
    if (!gModule) gModule = this;
}

CAppModule::~CAppModule()
{
    if (gModule == this) gModule = nullptr;
}

HRESULT CAppModule::Init(const void*, HINSTANCE instance)
{
    if (!instance) return E_INVALIDARG;
    m_instance = instance;
    gModule = this;
    return S_OK;
}

// Forgets every thread's loop registration.
void CAppModule::Term()
{
    for (auto& entry : m_loops) entry = {};
    m_instance = NULL;
}

// Returns FALSE when loop is null, when this thread already has a loop, or when every slot is
// taken.
BOOL CAppModule::AddMessageLoop(CMessageLoop* loop)
{
    DWORD thread = ::GetCurrentThreadId();
    if (!loop || GetMessageLoop(thread)) return FALSE;
    for (auto& entry : m_loops) {
        if (entry.loop) continue;
        entry.thread = thread;
        entry.loop = loop;
        return TRUE;
    }
    return FALSE;
}

// Removes only the calling thread's loop.
BOOL CAppModule::RemoveMessageLoop()
{
    DWORD thread = ::GetCurrentThreadId();
    for (auto& entry : m_loops) {
        if (entry.loop && entry.thread == thread) {
            entry = {};
            return TRUE;
        }
    }
    return FALSE;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) const
{
    for (const auto& entry : m_loops)
        if (entry.loop && entry.thread == threadId) return entry.loop;
    return nullptr;
}
