/*
 * Answers the modal dialogs a test's code opens on the current thread. A CBT hook sees each window
 * activation. For a dialog-class window that is not `ignore` and has not been answered before, it
 * records the caption and static texts, then either runs the next queued action or closes the
 * dialog. The hook finds the answers object through a global, which the constructor sets and the
 * destructor clears.
 */
#include "winui.h"

#include <algorithm>

static MODAL_ANSWERS* gAnswers = nullptr;

bool IsDialogWindow(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return strcmp(name, "#32770") == 0;
}

static BOOL CALLBACK CollectStatic(HWND child, LPARAM lParam)
{
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, "Static") == 0) {
        char text[1024] = "";
        GetWindowTextA(child, text, sizeof text);
        std::string* all = (std::string*)lParam;
        if (text[0]) {
            if (!all->empty())
                all->push_back('\n');
            all->append(text);
        }
    }
    return TRUE;
}

std::string StaticTexts(HWND window)
{
    std::string all;
    EnumChildWindows(window, CollectStatic, (LPARAM)&all);
    return all;
}

void PostCommand(HWND dialog, int id)
{
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    MODAL_ANSWERS* a = gAnswers;
    HWND window = (HWND)wParam;
    if (code == HCBT_ACTIVATE && a && window != a->ignore && IsDialogWindow(window) &&
        std::find(a->answered.begin(), a->answered.end(), window) == a->answered.end()) {
        a->answered.push_back(window);
        char caption[256] = "";
        GetWindowTextA(window, caption, sizeof caption);
        a->seen.push_back(MODAL_SEEN{caption, StaticTexts(window)});
        if (!a->actions.empty()) {
            MODAL_ACTION action = a->actions.front();
            // The action is removed before it runs, so a dialog the action opens itself receives
            // the next queued action.
            a->actions.erase(a->actions.begin());
            action(window);
        } else {
            // The command is posted, so the dialog handles it once its own message loop runs.
            PostCommand(window, GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK);
        }
    }
    return CallNextHookEx(a ? a->hook : NULL, code, wParam, lParam);
}

MODAL_ANSWERS::MODAL_ANSWERS(HWND ignoreWindow) : ignore(ignoreWindow)
{
    gAnswers = this;
    hook = SetWindowsHookExA(WH_CBT, CbtProc, NULL, GetCurrentThreadId());
}

MODAL_ANSWERS::~MODAL_ANSWERS()
{
    UnhookWindowsHookEx(hook);
    gAnswers = nullptr;
}

void MODAL_ANSWERS::Then(MODAL_ACTION action)
{
    actions.push_back(action);
}
