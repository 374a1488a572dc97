// The merge settings dialog: method, output profile, output folder and name of a merge.
// OK only through the start button (id 1) once its checks pass; Escape and the close
// box cancel. Enter never presses the start button, and a press on the dialog's empty
// surface moves the dialog.
#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>
#include <string>

#include "controls/control_map.h"
#include "controls/window_drag.h"
#include "jobs/output_profiles.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class MergeSettingsDialog;
}

class CMergeSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMergeSettingsDialog(QWidget* parent = nullptr);
    ~CMergeSettingsDialog() override;

    // Runs init (texts, lists, folder, tooltip) and then the dialog modally.
    int exec() override;

    QWidget* control(int id) const { return controls.find(id); }

    std::string chosen_name;
    std::string chosen_folder;
    // The method and profile the start button took once the name was given; what the
    // dialog opens with until then. The dialog keeps them for the launcher and writes
    // nothing anywhere else.
    OutputChoices chosen_choices;
    // The texts of the hidden codec lists; the start button puts the preset's codecs here.
    std::string video_codec_text;
    std::string audio_codec_text;

    // The start button's steps in order; closes with OK when every check passes.
    void start_merge();
    // A left press on the dialog's own surface: the desktop moves the dialog with the mouse.
    void start_window_drag(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void init();
    void set_method(bool direct);

    std::unique_ptr<Ui::MergeSettingsDialog> ui;
    CControlMap controls;
    QRadioButton* direct_radio = nullptr;
    QRadioButton* indirect_radio = nullptr;
    QComboBox* format_list = nullptr;
    QComboBox* video_rate_list = nullptr;
    QComboBox* size_list = nullptr;
    QComboBox* frame_rate_list = nullptr;
    QComboBox* audio_rate_list = nullptr;
    QComboBox* sample_rate_list = nullptr;
    QComboBox* channel_list = nullptr;
    QComboBox* video_codec_list = nullptr;
    QComboBox* audio_codec_list = nullptr;
    QLineEdit* folder_field = nullptr;
    QLineEdit* name_field = nullptr;
    QPushButton* start_button = nullptr;

    CWindowDrag window_drag{this};
};
