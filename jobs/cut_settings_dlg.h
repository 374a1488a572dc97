// The cut settings dialog: method, output profile, output folder and name of a cut.
// OK only through the start button once the folder checks pass; anything else cancels.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "controls/control_map.h"
#include "jobs/output_profiles.h"

class QComboBox;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void set_method(bool direct);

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
};
