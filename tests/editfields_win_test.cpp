// The numeric and timecode fields inside a real dialog under Wine: texts typed and keys
// pressed as a user would, through the dialog's keyboard handling, and the texts they show.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "numedit.h"
#include "tcedit.h"
#include "testdlg_ids.h"
#include "uidrive.h"

namespace {

class CEditDlg : public CTestDialog<CEditDlg> {
public:
    enum { IDD = IDD_EDIT_TEST };
    CTimecodeEdit start, end;
    CNumEdit offset;

    BEGIN_MSG_MAP(CEditDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(CTestDialog<CEditDlg>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        start.Init(m_hWnd, IDC_START_TC);
        end.Init(m_hWnd, IDC_END_TC);
        offset.Init(m_hWnd, IDC_OFFSET);
        return TRUE;
    }
};

struct EditFieldTest : UiDialogTest<CEditDlg> {
    // Clears the field, gives it the focus, types the text and presses Enter.
    std::string TypeAndEnter(HWND field, const char* text)
    {
        SetWindowText(field, "");
        SetFocus(field);
        UiType(field, text, &dlg);
        UiKey(field, VK_RETURN, &dlg);
        return UiText(field);
    }
    // The same, ended by the focus moving to the other button.
    std::string TypeAndLeave(HWND field, const char* text)
    {
        SetWindowText(field, "");
        SetFocus(field);
        UiType(field, text, &dlg);
        SetFocus(dlg.GetDlgItem(IDC_OTHER));
        UiPump(&dlg);
        return UiText(field);
    }
};

TEST_F(EditFieldTest, NumericFieldShowsTheClampedNumber)
{
    struct CASE {
        int32_t minimum, maximum;    // 0, 100 is the field's default range
        const char* typed;
        const char* shown;
    } cases[] = {
        {-500, 500, "abc", "0"},
        {-500, 500, "-900", "-500"},
        {-500, 500, "12x", "12"},
        {-500, 500, "+7", "7"},
        {-500, 500, "99999999999999999999", "500"},
        {-500, 500, "-99999999999999999999", "-500"},
        {0, 100, "", "0"},
        {0, 100, "250", "100"},
        {10, 5, "1", "5"},
        {10, 5, "abc", "5"},
        {INT32_MIN, INT32_MAX, "99999999999999999999", "2147483647"},
        // Longer than the field reads (127 characters): the number its first 127 make.
        {-500, 500, "-000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000042",
         "0"},
    };
    for (const CASE& c : cases) {
        dlg.offset.SetRange(c.minimum, c.maximum);
        EXPECT_EQ(TypeAndEnter(dlg.offset, c.typed), c.shown) << "Enter after \"" << c.typed << '"';
        EXPECT_EQ(TypeAndLeave(dlg.offset, c.typed), c.shown) << "focus moved after \"" << c.typed << '"';
    }
    EXPECT_EQ(dlg.translatePresses, 0);
}

TEST_F(EditFieldTest, NumericValueIsReadAndSetThroughTheRange)
{
    dlg.offset.SetRange(-500, 500);
    dlg.offset.SetValue(900);
    EXPECT_EQ(UiText(dlg.offset), "500");
    dlg.offset.SetWindowText("  -42ms");
    EXPECT_EQ(dlg.offset.GetValue(), -42);
    EXPECT_EQ(UiText(dlg.offset), "  -42ms");    // reading does not change the text
}

TEST_F(EditFieldTest, TimecodeFieldShowsWhatValidationMakesOfIt)
{
    struct CASE {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"1234", "12:34:00:00"},
        {"1:2", "10:20:00:00"},
        {"10.00.30.12", "10:00:30:12"},
        {"123456789", "12:34:56:78"},
        {"", ""},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(TypeAndEnter(dlg.start, c.typed), c.shown) << "Enter after \"" << c.typed << '"';
        EXPECT_EQ(TypeAndLeave(dlg.end, c.typed), c.shown) << "focus moved after \"" << c.typed << '"';
    }
    // Typing alone changes nothing until Enter or the focus moves on.
    SetWindowText(dlg.start, "");
    SetFocus(dlg.start);
    UiType(dlg.start, "1234", &dlg);
    EXPECT_EQ(UiText(dlg.start), "1234");
    EXPECT_EQ(dlg.translatePresses, 0);
}

TEST_F(EditFieldTest, EnterPressesTheDefaultButtonOnlyOutsideTheFields)
{
    for (HWND field : {(HWND)dlg.start, (HWND)dlg.end, (HWND)dlg.offset}) {
        SetFocus(field);
        UiKey(field, VK_RETURN, &dlg);
        UiType(field, "\r", &dlg);
    }
    EXPECT_EQ(dlg.translatePresses, 0);
    EXPECT_EQ(UiText(dlg.start).find('\r'), std::string::npos);

    // The same Enter elsewhere in the dialog is the default button's (so the test would see
    // a field that let it through).
    SendMessage(dlg, DM_SETDEFID, IDOK, 0);
    SetFocus(dlg.GetDlgItem(IDOK));
    UiKey(dlg.GetDlgItem(IDOK), VK_RETURN, &dlg);
    EXPECT_EQ(dlg.translatePresses, 1);
}

}  // namespace
