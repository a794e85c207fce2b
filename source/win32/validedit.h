// The message rules of the single-line fields that put their text into a valid form when the
// user presses Enter or leaves them (the numeric and the timecode field). T supplies
// Validate(). Enter stays in the field: the dialog's default button is not pressed.
#ifndef KIV_VALIDEDIT_H
#define KIV_VALIDEDIT_H

#include "atl_standin.h"

template <class T>
class CValidatingEdit : public CWindowImpl<T, CEdit> {
public:
    // Stores the dialog and the id and subclasses that control; false when that fails.
    bool Init(HWND dialog, int controlId)
    {
        m_dialog = dialog;
        m_controlId = controlId;
        return this->SubclassWindow(::GetDlgItem(dialog, controlId)) != FALSE;
    }

    BEGIN_MSG_MAP(CValidatingEdit)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    END_MSG_MAP()

protected:
    HWND m_dialog = NULL;
    int m_controlId = 0;

    enum { TEXT_CAPACITY = 128 };    // texts are read into 128 bytes (127 characters)

private:
    // The dialog asks before it handles a key: an Enter key-down is the field's own.
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        LRESULT code = this->DefWindowProc();
        const MSG* asked = (const MSG*)lParam;
        if (asked && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
        return code;
    }
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam != VK_RETURN) {
            bHandled = FALSE;
            return 0;
        }
        static_cast<T*>(this)->Validate();
        return 0;
    }
    // The carriage return that follows Enter would beep or land in the text: swallowed.
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam != '\r') bHandled = FALSE;
        return 0;
    }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        static_cast<T*>(this)->Validate();
        bHandled = FALSE;
        return 0;
    }
};

#endif
