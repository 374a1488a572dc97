/*
 * Holds the run's language file name and the main window's text table, and reads single texts from
 * a language file through the platform's profile reader. main_text_keys lists every key
 * MainTextTable::load reads in one pass over the file, and dialog_text_keys is a second, separate
 * list. language_path is built from language_file at each call, so language_file has to be set
 * before the path names a file.
 */
#include "app/localisation.h"

#include "app/app_paths.h"
#include "app/platform_services.h"

// Empty until the main window sets it; while it is empty, language_path ends in "/languages/".
std::string language_file;
MainTextTable main_texts;

// Built anew on each call, so it follows both data_dir's current layout and the current
// language_file.
std::string language_path() {
    return data_dir() + "/languages/" + language_file;
}

std::string read_text(const std::string& file, const std::string& section, const std::string& key) {
    return platform().profile_read(file, section, key);
}

const std::vector<TextKey>& main_text_keys() {
    // name and version make the title only; they are read with the rest.
    static const std::vector<TextKey> keys = {
        APP_NAME,
        APP_VERSION,
        APP_HELP_URL,
        MSG_CANNOT_READ,
        PROGRESS_FILES_DONE,
        MSG_NOT_A_VIDEO,
        MSG_ADD_A_FILE_FIRST,
        MSG_CHECK_TWO_FILES,
        PROGRESS_OF,
        PROGRESS_DONE,
        STATUS_FAILED,
        STATUS_DONE,
        MSG_CUT_DONE,
        MSG_CUT_FAILED,
        MSG_MERGE_DONE,
        MSG_MERGE_FAILED,
        MSG_CANNOT_MERGE_DIRECTLY,
        MSG_SETUP_DIFFERS,
        PART_H264_SEQUENCE,
        PART_H264_PICTURE,
        PART_MPEG4_LAYER,
        PART_AUDIO_SETUP,
        MSG_END_NOT_AFTER_START,
        MSG_START_PAST_END,
        STATUS_READY,
        LABEL_START_TIME,
        LABEL_END_TIME,
        LABEL_LENGTH,
        FILTER_MEDIA_FILES,
        FILTER_ALL_FILES,
        TAB_CUT,
        TAB_MERGE,
        HEADING_SOURCE,
        HEADING_FORMAT,
        HEADING_DURATION,
        HEADING_SIZE,
        HEADING_FRAME_RATE,
        HEADING_STATUS,
        HINT_MERGE,
        HINT_SLIDER,
        HINT_DELETE,
        HINT_ADD,
        HINT_CUT,
        HINT_PLAY,
        HINT_START_POINT,
        HINT_END_POINT,
        HINT_TIME_EDIT,
        PREVIEW_NO_PICTURE,
        PREVIEW_KEY_PICTURE,
        NOTE_COPY_BEGINS,
        NOTE_COPY_AT_START,
    };
    // A reference to the static, which stays valid until the program ends.
    return keys;
}

const std::vector<TextKey>& dialog_text_keys() {
    // Built once like the main list and returned by reference; MainTextTable::load does not read
    // these keys.
    static const std::vector<TextKey> keys = {
        LABEL_METHOD,       RADIO_DIRECT_CUT,     RADIO_INDIRECT_CUT, LABEL_VIDEO_RATE,
        LABEL_AUDIO_RATE,   LABEL_SAMPLE_RATE,    NOTE_DIRECT_CUT,    LABEL_OUTPUT_FOLDER,
        BUTTON_BROWSE,      LABEL_FILE_NAME,      BUTTON_START_CUT,   ENTRY_KEEP_SOURCE_RATE,
        RADIO_DIRECT_MERGE, RADIO_INDIRECT_MERGE, NOTE_DIRECT_MERGE,  BUTTON_START_MERGE,
        DEFAULT_MERGE_NAME, LABEL_CURRENT_FILE,   LABEL_ALL_FILES,    BUTTON_STOP,
        MSG_FOLDER_MISSING, MSG_ENTER_A_NAME,     BUTTON_START_AT_KEY, BUTTON_START_AT_NEXT_KEY,
    };
    return keys;
}

void MainTextTable::load(const std::string& file) {
    // Clearing first means a second load, with another file or another key list, keeps no text
    // from the earlier load.
    texts.clear();
    for (const TextKey& k : main_text_keys()) {
        // Every listed key gets an entry, even when the file lacks it, holding the empty text that
        // read_text gives.
        texts[{k.section, k.key}] = read_text(file, k.section, k.key);
    }
}

const std::string& MainTextTable::get(const std::string& section, const std::string& key) const {
    // A static empty string lets a missing key return a reference that stays valid after the call.
    static const std::string empty;
    const auto it = texts.find({section, key});
    // The lookup uses section and key together, so the same key name in two sections gives two
    // separate texts.
    return it == texts.end() ? empty : it->second;
}
