/*
 * Helpers shared by the settings dialogs: filling value lists, checking that a path exists,
 * picking and saving an output folder, reading language texts, checking the output target, and
 * routing Enter presses through the dialog. take_output_target checks existence before
 * writability, so a missing folder shows the caller's own text.
 */
#include "jobs/dialog_support.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"
#include "app/localisation.h"
#include "app/platform_services.h"
#include "jobs/folder_test.h"
#include "jobs/output_naming.h"

// Entries are inserted at positions 0, 1, 2 and so on in order, so default_index selects the entry
// at that same index.
void fill_value_list(QComboBox* list, const ValueList& values) {
    list->clear();
    int position = 0;
    for (const std::string& entry : values.entries) {
        list->insertItem(position++, qs(entry));
    }
    list->setCurrentIndex(values.default_index);
}

bool path_exists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    // The error_code overload returns false when the check itself fails, instead of throwing.
    // u8path reads the string as UTF-8.
    return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

void choose_output_folder(QLineEdit* folder_field) {
    // Loops so that a non-existent pick asks again; only a cancel or an existing folder leaves.
    for (;;) {
        const std::string picked = platform().pick_folder(FOLDER_PICKER_TITLE);
        if (picked.empty()) {
            return;  // cancelled
        }
        if (!path_exists(picked)) {
            platform().message_box(INVALID_FOLDER_MESSAGE);
            continue;
        }
        folder_field->setText(qs(picked));
        write_setting(SETTING_OUTPUT_FOLDER, picked);
        return;
    }
}

std::string dialog_text(TextKey key) {
    return read_text(language_path(), key);
}

bool take_output_target(const QLineEdit* folder_field, const QLineEdit* name_field,
                        const std::string& folder_missing_text, std::string& chosen_folder,
                        std::string& chosen_name) {
    // chosen_folder is overwritten even when a check then fails and false is returned.
    chosen_folder = folder_field->text().toStdString();
    if (!path_exists(chosen_folder)) {
        platform().message_box(folder_missing_text);
        return false;
    }
    if (!test_folder_writable(chosen_folder)) {
        platform().message_box(FOLDER_NOT_WRITABLE_MESSAGE);
        return false;
    }
    chosen_name = clean_output_name(name_field->text().toStdString());
    return true;
}

void filter_keys_of_children(QDialog* dialog) {
    // Only children that exist at this call are filtered.
    dialog->installEventFilter(dialog);
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        child->installEventFilter(dialog);
    }
}

bool is_enter_press(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
