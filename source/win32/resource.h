// Resource ids of kivconvert: its dialogs, their controls and the program icon. Shared by
// the resource script (kivconvert.rc) and the code that looks the controls up.
#ifndef KIV_RESOURCE_H
#define KIV_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialogs and the icon.
#define IDD_ABOUTBOX 100
#define IDR_MAINFRAME 128
#define IDD_MAINDLG 129
#define IDD_TIMECODE 201
#define IDD_OUTTYPE 202
#define IDD_OUTNAME 203
#define IDD_TRACKENABLE 204
#define IDD_SRC 205
#define IDD_FILESIZE 206

// The About command; nothing in the program sends it.
#define ID_APP_ABOUT 0xE140

// Main window.
#define IDC_OUTTYPE 1000        // the six option buttons, 1000 + option number
#define IDC_TIMECODE 1001
#define IDC_OUTNAME 1002
#define IDC_TRACKENABLE 1003
#define IDC_SRC 1004
#define IDC_FILESIZE 1005
#define IDC_ADDSOURCE 1006
#define IDC_OUTPUTFOLDER 1007
#define IDC_TC_START 1008
#define IDC_TC_END 1009
#define IDC_SEGMENTS 1010
#define IDC_STATUS 1012
#define IDC_TRANSLATE 1013
#define IDC_PROGRESS 1014
#define IDC_LOADSETTINGS 1015
#define IDC_SAVESETTINGS 1016
#define IDC_SELECTALL 1021
#define IDC_CLEARALL 1022
#define IDC_OUTPUTLABEL 1058
#define IDC_PROGRESSTEXT 1063
#define IDC_REMOVEALL 1065

// Option dialogs: the radio buttons of a group are 1022 + position.
#define IDC_RADIO1 1022
#define IDC_RADIO2 1023
#define IDC_RADIO3 1024
#define IDC_RADIO4 1025
#define IDC_BITS16 1026
#define IDC_BITS24 1027
#define IDC_FORCE48K 1032
#define IDC_TCOFFSET 1008
#define IDC_TRACK1 1032         // track n is IDC_TRACK1 + n - 1, up to 1055
#define IDC_DESELECTALL 1056
#define IDC_SELECTALLTRACKS 1057

#endif
