// Control ids of the main window's layout (resources/main_dialog.ui).
#pragma once

// Each id here is what control(id) and controls.bind look a widget up by, so it has to match the
// id the layout gives that control.
constexpr int IDC_ADD = 1000;
constexpr int IDC_CONVERT = 1004;
constexpr int IDC_START_LABEL = 1018;
constexpr int IDC_END_LABEL = 1019;
constexpr int IDC_START_TIME = 1023;
constexpr int IDC_END_TIME = 1024;
constexpr int IDC_LENGTH_TEXT = 1025;
constexpr int IDC_MERGE = 1099;
constexpr int IDC_FILE_LIST = 1114;
constexpr int IDC_PREVIEW = 1139;
constexpr int IDC_SLIDER = 1140;
constexpr int IDC_END_POINT = 1149;
constexpr int IDC_START_POINT = 1154;
constexpr int IDC_LENGTH_LABEL = 1157;
constexpr int IDC_MODE_TAB = 1160;
constexpr int IDC_SLIDER_FRAME = 1172;
constexpr int IDC_OPEN_FILE = 1183;
constexpr int IDC_TIME_LABEL = 1184;
constexpr int IDC_PLAY = 1188;
constexpr int IDC_DELETE = 1254;
constexpr int IDC_ADD_FILE = 1255;

// Picture resources.
constexpr int IDB_ADD = 178;
// IDB_ADD above serves both the Add and the Add file buttons in set_up_buttons.
constexpr int IDB_CONVERT = 186;
constexpr int IDB_OPEN_FILE = 254;
// Loaded with load_bitmap and turned into the window icon in the main window's constructor.
constexpr int IDI_PROGRAM = 266;
constexpr int IDB_HEADER_BOXES = 292;
constexpr int IDB_MERGE = 295;
// The slider's channel picture and its range picture, given together to set_channel_bitmaps.
constexpr int IDB_CHANNEL = 306;
constexpr int IDB_CHANNEL_RANGE = 307;
// Given twice to set_thumb_bitmaps, so the thumb uses one picture for both of its pictures.
constexpr int IDB_THUMB = 308;
constexpr int IDB_START_POINT = 320;
constexpr int IDB_END_POINT = 321;
constexpr int IDB_PLAY = 326;
constexpr int IDB_DELETE = 331;
