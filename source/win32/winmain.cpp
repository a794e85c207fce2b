// kivconvert.exe's entry: COM, the debug console, the common controls and the module, then
// the main window until it closes. The result is the program's exit code.
#include "kivconvert.h"
#include "kivplatform.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpstrCmdLine, int nCmdShow)
{
    HRESULT hRes = ::CoInitialize(NULL);
    ATLASSERT(((HRESULT)(hRes) >= 0));
    AttachDebugConsole();

    INITCOMMONCONTROLSEX iccx = {sizeof iccx, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    BOOL ok = ::InitCommonControlsEx(&iccx);
    ATLASSERT(ok);
    (void)ok;

    hRes = _Module.Init(NULL, hInstance);
    ATLASSERT(((HRESULT)(hRes) >= 0));

    const int nRet = Run(lpstrCmdLine, nCmdShow);

    _Module.Term();
    ::CoUninitialize();
    ::FreeConsole();
    return nRet;
}
