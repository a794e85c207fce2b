// The application side of the window framework: the message loop with its message filters
// and idle handlers, the module object that knows the program's instance and the loop of
// each thread, and the update-UI base of a dialog.
//
// The program defines one CAppModule (named _Module by custom) and calls Init with its
// instance before making windows; dialogs then take their resources from that instance.
#ifndef KIV_ATL_APP_H
#define KIV_ATL_APP_H

#include "atl_window.h"

class CMessageFilter {
public:
    virtual ~CMessageFilter() {}
    // True when the message was taken and must not be translated and dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

class CIdleHandler {
public:
    virtual ~CIdleHandler() {}
    virtual BOOL OnIdle() = 0;
};

enum { ATL_MAX_FILTERS = 16, ATL_MAX_LOOPS = 8 };

class CMessageLoop {
public:
    // False when the table is full or the object is already registered.
    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    // Runs until the quit message and returns its code. Whenever the queue is empty the idle
    // handlers run; a failed get is traced and skipped; every other message is offered to
    // the filters and, when none takes it, translated and dispatched.
    int Run();
    // Offers a message to the filters, the last registered first; true when one took it.
    BOOL PreTranslateMessage(MSG* pMsg);
    // Calls every idle handler; true when one of them asks to be called again.
    BOOL OnIdle(int idleCount);

private:
    CMessageFilter* m_filters[ATL_MAX_FILTERS] = {};
    int m_filterCount = 0;
    CIdleHandler* m_idleHandlers[ATL_MAX_FILTERS] = {};
    int m_idleCount = 0;
};

class CAppModule {
public:
    CAppModule();
    ~CAppModule();
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;

    // The object map is not used (the program registers no COM objects); pass null.
    HRESULT Init(const void* objectMap, HINSTANCE instance);
    void Term();
    HINSTANCE GetModuleInstance() const { return m_instance; }
    HINSTANCE GetResourceInstance() const { return m_instance; }

    // One loop per thread: the calling thread's is added or removed.
    BOOL AddMessageLoop(CMessageLoop* loop);
    BOOL RemoveMessageLoop();
    CMessageLoop* GetMessageLoop(DWORD threadId = ::GetCurrentThreadId()) const;

private:
    HINSTANCE m_instance = NULL;
    struct {
        DWORD thread;
        CMessageLoop* loop;
    } m_loops[ATL_MAX_LOOPS] = {};
};

// The update-UI map: the front end's is empty, so only the empty form is offered.
struct ATL_UPDATE_UI_MAP {
    WORD id;
    WORD type;
};
#define BEGIN_UPDATE_UI_MAP(theClass)                      \
    static const ATL_UPDATE_UI_MAP* GetUpdateUIMap()       \
    {                                                      \
        static const ATL_UPDATE_UI_MAP map[] = {
#define END_UPDATE_UI_MAP() \
            { (WORD)-1, 0 } \
        };                  \
        return map;         \
    }

// Base of a window whose child controls follow an update-UI map. With the empty map it
// records its containers and changes nothing; it handles no message of a chained map.
template <class T>
class CUpdateUI {
public:
    CUpdateUI() : m_map(T::GetUpdateUIMap()) {}
    BOOL UIAddChildWindowContainer(HWND hWnd)
    {
        for (HWND& slot : m_containers) {
            if (slot == hWnd) return FALSE;
            if (!slot) {
                slot = hWnd;
                return TRUE;
            }
        }
        return FALSE;
    }
    BOOL UIUpdateChildWindows() { return TRUE; }
    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) { return FALSE; }

private:
    const ATL_UPDATE_UI_MAP* m_map;
    HWND m_containers[4] = {};
};

#endif
