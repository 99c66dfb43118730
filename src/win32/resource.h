// Identifiers shared by tarvolin.rc and the Windows front end.
#pragma once

#define IDI_TARVOLIN 1
#define IDR_MAINMENU 100
#define IDR_SKIN 101

// Menu commands. The list menu's items stand in the order of ListMenu().
#define IDM_QUERY 1101
#define IDM_ADD 1102
#define IDM_SELECT_COURIERS 1103
#define IDM_EXIT 1104
#define IDM_PRINT 1111
#define IDM_PREVIEW 1112
#define IDM_PAGESETUP 1113
#define IDM_HELPFILE 1121
#define IDM_HOMEPAGE 1122
#define IDM_UPDATE 1123
#define IDM_ABOUT 1124
#define IDM_LIST_FIRST 1130
#define IDM_TRAY_SHOW 1141
#define IDM_TRAY_EXIT 1142

// Texts of the main window and the tray.
#define IDS_LABEL_NUMBERS 1
#define IDS_LABEL_COURIERS 2
#define IDS_CLEAR 3
#define IDS_STOP 4
#define IDS_QUERY 5
#define IDS_CODE_GROUP 6
#define IDS_REFRESH 7
#define IDS_SAVED_LABEL 8
#define IDS_RESULT_GROUP 9
#define IDS_CREDIT 10
#define IDS_BALLOON 11
#define IDS_NO_VIEWER 12
#define IDS_NO_VIEWER_TITLE 13
#define IDS_DESIGN_CAPTION 14

// Dialogs and their controls.
#define IDD_ADD 201
#define IDD_EDIT 202
#define IDD_SETTINGS 203
#define IDD_ABOUT 204
#define IDC_DLG_NUMBER 2001
#define IDC_DLG_COMBO 2002
#define IDC_DLG_REMARK 2003
#define IDC_DLG_APPLY 2004
#define IDC_DLG_CANCEL 2005
#define IDC_SET_LABEL 2099
#define IDC_SET_FIRST_BOX 2100
#define IDC_SET_OK 2130
#define IDC_SET_CANCEL 2131
#define IDC_ABOUT_PRODUCT 2201
#define IDC_ABOUT_PICTURE 2202
#define IDC_ABOUT_CREDITS 2203
#define IDC_ABOUT_HOME 2204
#define IDC_ABOUT_CLOSE 2205
