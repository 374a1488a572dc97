// Every text the windows show is read from the language file under one of these keys. A
// key is named here once for what its text says; the windows use the names, never the
// section and key themselves. A new text is a new key here and in every language file.
#pragma once

#include <vector>

struct TextKey {
    const char* section;
    const char* key;
};

// The program itself.
inline constexpr TextKey APP_NAME{"APPLICATION", "name"};
inline constexpr TextKey APP_VERSION{"APPLICATION", "version"};
inline constexpr TextKey APP_HELP_URL{"APPLICATION", "url"};

// The main window: mode tabs, list headings and row status, range labels, file picker.
inline constexpr TextKey TAB_CUT{"JIEMIAN", "spjq"};
inline constexpr TextKey TAB_MERGE{"JIEMIAN", "sphb"};
inline constexpr TextKey HEADING_SOURCE{"JIEMIAN", "ywj"};
inline constexpr TextKey HEADING_FORMAT{"JIEMIAN", "spgs"};
inline constexpr TextKey HEADING_DURATION{"JIEMIAN", "spcd"};
inline constexpr TextKey HEADING_SIZE{"JIEMIAN", "spdx"};
inline constexpr TextKey HEADING_FRAME_RATE{"JIEMIAN", "zl"};
inline constexpr TextKey HEADING_STATUS{"JIEMIAN", "zt"};
inline constexpr TextKey STATUS_READY{"JIEMIAN", "zb"};
inline constexpr TextKey LABEL_START_TIME{"JIEMIAN", "ksjq"};
inline constexpr TextKey LABEL_END_TIME{"JIEMIAN", "jsjq"};
inline constexpr TextKey LABEL_LENGTH{"JIEMIAN", "jqsj"};
inline constexpr TextKey FILTER_MEDIA_FILES{"JIEMIAN", "symtwj"};
inline constexpr TextKey FILTER_ALL_FILES{"JIEMIAN", "sywj"};

// The preview and the range: the frame of a file without pictures, the time label's mark
// of a key picture, and where a copy of the range begins (%1 the key picture's time, %2
// the seconds it lies before the start).
inline constexpr TextKey PREVIEW_NO_PICTURE{"JIEMIAN", "wtx"};
inline constexpr TextKey PREVIEW_KEY_PICTURE{"JIEMIAN", "gjz"};
inline constexpr TextKey NOTE_COPY_BEGINS{"JIEMIAN", "fzks"};
inline constexpr TextKey NOTE_COPY_AT_START{"JIEMIAN", "fzksd"};

// The settings dialogs. The format, size and frame-rate labels share the list headings'
// texts (HEADING_FORMAT, HEADING_SIZE, HEADING_FRAME_RATE).
inline constexpr TextKey LABEL_METHOD{"JIEMIAN", "yzfa"};
inline constexpr TextKey RADIO_DIRECT_CUT{"JIEMIAN", "zjjq"};
inline constexpr TextKey RADIO_INDIRECT_CUT{"JIEMIAN", "jjjq"};
inline constexpr TextKey LABEL_VIDEO_RATE{"JIEMIAN", "spzl"};
inline constexpr TextKey LABEL_AUDIO_RATE{"JIEMIAN", "ypzl"};
inline constexpr TextKey LABEL_SAMPLE_RATE{"JIEMIAN", "ypcyl"};
inline constexpr TextKey NOTE_DIRECT_CUT{"JIEMIAN", "zyzjjq"};
inline constexpr TextKey LABEL_OUTPUT_FOLDER{"JIEMIAN", "scml"};
inline constexpr TextKey BUTTON_BROWSE{"JIEMIAN", "ll"};
inline constexpr TextKey LABEL_FILE_NAME{"JIEMIAN", "wjm"};
inline constexpr TextKey BUTTON_START_CUT{"JIEMIAN", "ksjq1"};
inline constexpr TextKey ENTRY_KEEP_SOURCE_RATE{"JIEMIAN", "ywjyy"};
inline constexpr TextKey RADIO_DIRECT_MERGE{"JIEMIAN", "zjhb"};
inline constexpr TextKey RADIO_INDIRECT_MERGE{"JIEMIAN", "jjhb"};
inline constexpr TextKey NOTE_DIRECT_MERGE{"JIEMIAN", "zyzjhb"};
inline constexpr TextKey BUTTON_START_MERGE{"JIEMIAN", "kshb"};
inline constexpr TextKey DEFAULT_MERGE_NAME{"JIEMIAN", "hbhwj"};
// The cut settings' offers to move the start onto a key picture (%1 its time).
inline constexpr TextKey BUTTON_START_AT_KEY{"JIEMIAN", "ydgjz"};
inline constexpr TextKey BUTTON_START_AT_NEXT_KEY{"JIEMIAN", "ydxgjz"};

// The progress dialog: captions, the stop button and the pieces of its two lines
// ("name   N% done", "N of M files done").
inline constexpr TextKey LABEL_CURRENT_FILE{"JIEMIAN", "dqwj"};
inline constexpr TextKey LABEL_ALL_FILES{"JIEMIAN", "zgwj"};
inline constexpr TextKey BUTTON_STOP{"JIEMIAN", "tz"};
inline constexpr TextKey PROGRESS_DONE{"TISHI", "wjwc"};
inline constexpr TextKey PROGRESS_OF{"TISHI", "wjwczg"};
inline constexpr TextKey PROGRESS_FILES_DONE{"TISHI", "wj1"};

// Row status after a merge.
inline constexpr TextKey STATUS_FAILED{"TISHI", "sb"};
inline constexpr TextKey STATUS_DONE{"TISHI", "wc"};

// Messages. A file that cannot be taken reads MSG_CANNOT_READ + its name + " " +
// MSG_NOT_A_VIDEO.
inline constexpr TextKey MSG_CANNOT_READ{"TISHI", "wj"};
inline constexpr TextKey MSG_NOT_A_VIDEO{"TISHI", "wx"};
inline constexpr TextKey MSG_ADD_A_FILE_FIRST{"TISHI", "qxtjsp"};
inline constexpr TextKey MSG_CHECK_TWO_FILES{"TISHI", "zslgwj"};
inline constexpr TextKey MSG_CANNOT_MERGE_DIRECTLY{"TISHI", "bnzjhb"};
// Why, when the files need other decoder setups: MSG_SETUP_DIFFERS with %1 and %2 the two
// files, %3 one of the PART_ texts, %4 the element as the codec's standard spells it (the
// same in every language), %5 and %6 its two values.
inline constexpr TextKey MSG_SETUP_DIFFERS{"TISHI", "jmcsbt"};
inline constexpr TextKey PART_H264_SEQUENCE{"TISHI", "h264xlcs"};
inline constexpr TextKey PART_H264_PICTURE{"TISHI", "h264txcs"};
inline constexpr TextKey PART_MPEG4_LAYER{"TISHI", "mpeg4dxc"};
inline constexpr TextKey PART_AUDIO_SETUP{"TISHI", "ypbmsj"};
inline constexpr TextKey MSG_END_NOT_AFTER_START{"TISHI", "jsbzksh"};
inline constexpr TextKey MSG_START_PAST_END{"TISHI", "kscgwj"};
inline constexpr TextKey MSG_CUT_DONE{"TISHI", "jqcg"};
inline constexpr TextKey MSG_CUT_FAILED{"TISHI", "jqsb"};
inline constexpr TextKey MSG_MERGE_DONE{"TISHI", "hbcg"};
inline constexpr TextKey MSG_MERGE_FAILED{"TISHI", "hbsb"};
inline constexpr TextKey MSG_FOLDER_MISSING{"TISHI", "mlbcz"};
inline constexpr TextKey MSG_ENTER_A_NAME{"TISHI", "xsrwjm"};

// Tooltips of the main window.
inline constexpr TextKey HINT_ADD{"HINT", "tjspwj"};
inline constexpr TextKey HINT_CUT{"HINT", "ksjq"};
inline constexpr TextKey HINT_MERGE{"HINT", "hbcygwj"};
inline constexpr TextKey HINT_SLIDER{"HINT", "djsbzj"};
inline constexpr TextKey HINT_START_POINT{"HINT", "szksjqd"};
inline constexpr TextKey HINT_END_POINT{"HINT", "szjsjqd"};
inline constexpr TextKey HINT_PLAY{"HINT", "bf"};
inline constexpr TextKey HINT_DELETE{"HINT", "sc"};
inline constexpr TextKey HINT_TIME_EDIT{"HINT", "zjsrsjd"};

// Every key the main window reads when it loads its texts, in reading order.
const std::vector<TextKey>& main_text_keys();

// The keys only the settings and progress dialogs read (each when it opens).
const std::vector<TextKey>& dialog_text_keys();
