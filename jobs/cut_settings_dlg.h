// The cut settings dialog: method, output profile, output folder and name of a cut.
// OK only through the start button once the folder checks pass; anything else cancels.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_map.h"
#include "jobs/output_profiles.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class CutSettingsDialog;
}

class CCutSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCutSettingsDialog(QWidget* parent = nullptr);
    ~CCutSettingsDialog() override;

    // Runs init (texts, lists, folder) and then the dialog modally.
    int exec() override;

    // The bound control with this id (nullptr when the layout has none).
    QWidget* control(int id) const { return controls.find(id); }

    // Set by the launcher before exec (the source's base name); read back on OK.
    std::string chosen_name;
    std::string chosen_folder;
    // The method and profile as the start button found them (the lists' selections, greyed
    // or not); what the dialog opens with until then. The dialog keeps them for the launcher
    // and writes nothing anywhere else.
    OutputChoices chosen_choices;
    // The frame-rate list's first entry, "keep the source's rate", in the current language.
    std::string keep_source_text;

    // The start button's steps in order; closes with OK when every check passes.
    void start_cut();

    // Where a direct cut of a range starting at start_ms begins (set by the launcher
    // before exec): told under the direct method, with offers to move the start onto the
    // key picture it begins at or onto the next one; a move is handed to `move_start`.
    void set_copy_start(int32_t start_ms, std::vector<int64_t> key_times_us,
                        std::function<void(int32_t start_ms)> move_start);
    // The start as the offers left it.
    int32_t range_start_ms() const { return start_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void set_method(bool direct);
    void show_copy_start();
    void move_start_to_key(bool next);

    std::unique_ptr<Ui::CutSettingsDialog> ui;
    CControlMap controls;
    std::string folder_missing_text;
    QRadioButton* direct_radio = nullptr;
    QRadioButton* indirect_radio = nullptr;
    QComboBox* format_list = nullptr;
    QComboBox* video_rate_list = nullptr;
    QComboBox* size_list = nullptr;
    QComboBox* frame_rate_list = nullptr;
    QComboBox* audio_rate_list = nullptr;
    QComboBox* sample_rate_list = nullptr;
    QLineEdit* folder_field = nullptr;
    QLineEdit* name_field = nullptr;
    QLabel* copy_start_note = nullptr;
    QPushButton* start_at_key_button = nullptr;
    QPushButton* start_at_next_key_button = nullptr;
    int32_t start_ms = 0;
    std::vector<int64_t> key_times_us;
    std::function<void(int32_t)> move_start;
    std::string note_before_text;
    std::string note_at_start_text;
    std::string at_key_text;
    std::string at_next_key_text;
};
