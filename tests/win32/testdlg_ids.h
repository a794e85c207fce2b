// Resource ids of the test dialogs the Windows front-end tests drive.
#ifndef KIV_TESTDLG_IDS_H
#define KIV_TESTDLG_IDS_H

#define IDD_ATL_TEST 300
#define IDD_TREE_TEST 301
#define IDD_EDIT_TEST 302

#define IDC_TEST_EDIT 1001
#define IDC_TEST_PRESS 1002
#define IDC_START_TC 1008
#define IDC_END_TC 1009
#define IDC_SEGMENTS 1010
#define IDC_OFFSET 1011
#define IDC_OTHER 1013

#endif
