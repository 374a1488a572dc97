// What the two settings dialogs share: binding controls by id, filling the value lists,
// the output-folder picker and the fixed messages.
#pragma once

#include <QString>
#include <map>
#include <string>

#include "app/text_keys.h"
#include "jobs/output_profiles.h"

class QComboBox;
class QDialog;
class QEvent;
class QLineEdit;
class QWidget;

// The program's own texts: these few do not come from the language file.
inline constexpr const char* FOLDER_PICKER_TITLE = "Please select output folder:";
inline constexpr const char* INVALID_FOLDER_MESSAGE = "The output folder name is invalid!";
inline constexpr const char* FOLDER_NOT_WRITABLE_MESSAGE =
    "视频文件生成失败，请点击浏览按钮选择保存到其他目录!";
inline constexpr const char* SIZE_NOT_READ_MESSAGE = "转化失败!";

constexpr int IDC_OUTPUT_FOLDER = 1003;
constexpr int IDC_OUTPUT_NAME = 1075;

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Empties list, inserts the entries at their positions and selects the default one.
void fill_value_list(QComboBox* list, const ValueList& values);

// Whether anything (file or folder) exists at path; false for the empty path.
bool path_exists(const std::string& path);

// The browse button of both dialogs: asks for a folder until the user picks one that
// exists or cancels; a picked folder goes into folder_field and into setting.ini
// (PATH name), so both dialogs open with it next time.
void choose_output_folder(QLineEdit* folder_field);

// A language text of the current language file (empty when missing), cut to 1000
// characters as the dialogs read them.
std::string dialog_text(TextKey key);

// The last steps of both start buttons: the folder in folder_field must exist (else
// folder_missing_text) and take a new file (else the fixed message); then the folder and
// the cleaned name are stored. False after a message.
bool take_output_target(const QLineEdit* folder_field, const QLineEdit* name_field,
                        const std::string& folder_missing_text, std::string& chosen_folder,
                        std::string& chosen_name);

// Sends the key presses of the dialog and of every child through the dialog's own event
// filter, so Enter can be kept from reaching a default button wherever the focus is.
void filter_keys_of_children(QDialog* dialog);

// Whether event is a press of Enter or Return.
bool is_enter_press(const QEvent* event);
