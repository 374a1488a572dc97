/*
 * Runs the cut settings dialog, where the user picks a direct stream copy or a re-encode with
 * format, rates and picture size, plus an output folder and file name. The constructor binds the
 * widgets to their control ids and wires the buttons. exec() calls init() on every showing, which
 * refills the texts and lists and resets the dialog to the direct method with the encode lists
 * disabled. The start time and key times handed in by set_copy_start() drive the copy-start note
 * and the two move-to-key buttons. start_cut() stores the choices, and the dialog is accepted only
 * once the output folder and name are taken.
 */
#include "jobs/cut_settings_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/app_paths.h"
#include "app/platform_services.h"
#include "jobs/dialog_support.h"
#include "jobs/output_profiles.h"
#include "preview/cut_range.h"
#include "preview/preview_position.h"
#include "preview/time_text.h"
#include "ui_cut_settings.h"

namespace {

// Ids through which controls.bind() and control() reach the form's widgets, so each must match the
// id the form gives that widget.
constexpr int IDC_DIRECT_CUT = 1189;
constexpr int IDC_INDIRECT_CUT = 1007;
constexpr int IDC_FORMAT = 1105;
constexpr int IDC_VIDEO_RATE = 1190;
constexpr int IDC_SIZE = 1191;
constexpr int IDC_FRAME_RATE = 1065;
constexpr int IDC_AUDIO_RATE = 1192;
constexpr int IDC_SAMPLE_RATE = 1197;
constexpr int IDC_BROWSE = 1076;
constexpr int IDC_START_CUT = 1194;
constexpr int IDC_COPY_START_NOTE = 1270;
constexpr int IDC_START_AT_KEY = 1271;
constexpr int IDC_START_AT_NEXT_KEY = 1272;

// Pairs a control id with the text key whose dialog text init() writes into that control's "text"
// property.
struct ControlText {
    int id;
    TextKey text;
};
constexpr ControlText CONTROL_TEXTS[] = {
    {1259, LABEL_METHOD},
    {IDC_DIRECT_CUT, RADIO_DIRECT_CUT},
    {IDC_INDIRECT_CUT, RADIO_INDIRECT_CUT},
    {1260, HEADING_FORMAT},
    {1261, LABEL_VIDEO_RATE},
    {1262, HEADING_SIZE},
    {1263, HEADING_FRAME_RATE},
    {1264, LABEL_AUDIO_RATE},
    {1265, LABEL_SAMPLE_RATE},
    {1193, NOTE_DIRECT_CUT},
    {1266, LABEL_OUTPUT_FOLDER},
    {IDC_BROWSE, BUTTON_BROWSE},
    {1267, LABEL_FILE_NAME},
    {IDC_START_CUT, BUTTON_START_CUT},
};

}  // namespace

CCutSettingsDialog::CCutSettingsDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::CutSettingsDialog) {
    ui->setupUi(this);
    controls.collect(this);
    controls.bind(direct_radio, IDC_DIRECT_CUT);
    controls.bind(indirect_radio, IDC_INDIRECT_CUT);
    controls.bind(format_list, IDC_FORMAT);
    controls.bind(video_rate_list, IDC_VIDEO_RATE);
    controls.bind(size_list, IDC_SIZE);
    controls.bind(frame_rate_list, IDC_FRAME_RATE);
    controls.bind(audio_rate_list, IDC_AUDIO_RATE);
    controls.bind(sample_rate_list, IDC_SAMPLE_RATE);
    controls.bind(folder_field, IDC_OUTPUT_FOLDER);
    controls.bind(name_field, IDC_OUTPUT_NAME);
    controls.bind(copy_start_note, IDC_COPY_START_NOTE);
    controls.bind(start_at_key_button, IDC_START_AT_KEY);
    controls.bind(start_at_next_key_button, IDC_START_AT_NEXT_KEY);
    // Fixed to the size the form laid out, so the dialog cannot be resized.
    setFixedSize(size());

    connect(direct_radio, &QRadioButton::clicked, this, [this] { set_method(true); });
    connect(indirect_radio, &QRadioButton::clicked, this, [this] { set_method(false); });
    connect(static_cast<QPushButton*>(control(IDC_BROWSE)), &QPushButton::clicked, this,
            [this] { choose_output_folder(folder_field); });
    connect(static_cast<QPushButton*>(control(IDC_START_CUT)), &QPushButton::clicked, this,
            [this] { start_cut(); });
    connect(start_at_key_button, &QPushButton::clicked, this, [this] { move_start_to_key(false); });
    connect(start_at_next_key_button, &QPushButton::clicked, this,
            [this] { move_start_to_key(true); });
    filter_keys_of_children(this);
}

CCutSettingsDialog::~CCutSettingsDialog() = default;

// init() runs before every showing, so each exec() starts again from the direct method and fresh
// lists, whatever was picked last time.
int CCutSettingsDialog::exec() {
    init();
    return QDialog::exec();
}

void CCutSettingsDialog::init() {
    for (const ControlText& t : CONTROL_TEXTS) {
        control(t.id)->setProperty("text", qs(dialog_text(t.text)));
    }
    setWindowTitle(qs(dialog_text(APP_NAME)));
    keep_source_text = dialog_text(ENTRY_KEEP_SOURCE_RATE);
    folder_missing_text = dialog_text(MSG_FOLDER_MISSING);
    const std::string folder = read_setting(SETTING_OUTPUT_FOLDER);

    // The direct method starts checked, so every encode list starts disabled, the state
    // set_method(true) would leave.
    direct_radio->setChecked(true);
    format_list->setEnabled(false);
    fill_value_list(format_list, ::format_list());
    const std::pair<QComboBox*, ValueList> lists[] = {
        {video_rate_list, ::video_rate_list(JobLauncher::CUT)},
        {size_list, ::picture_size_list(JobLauncher::CUT)},
        {frame_rate_list, ::frame_rate_list(JobLauncher::CUT, keep_source_text)},
        {audio_rate_list, ::audio_rate_list(JobLauncher::CUT)},
        {sample_rate_list, ::sample_rate_list(JobLauncher::CUT)},
    };
    for (const auto& [list, values] : lists) {
        list->setEnabled(false);
        fill_value_list(list, values);
    }
    // The name field shows chosen_name, so a name taken in an earlier showing is offered again.
    folder_field->setText(qs(folder));
    name_field->setText(qs(chosen_name));
    // Until start_cut() runs, chosen_choices holds the cut defaults, not what the lists show.
    chosen_choices = default_output_choices(JobLauncher::CUT, keep_source_text);

    // These texts must be read before show_copy_start(), which builds the note and button labels
    // from them.
    note_before_text = dialog_text(NOTE_COPY_BEGINS);
    note_at_start_text = dialog_text(NOTE_COPY_AT_START);
    at_key_text = dialog_text(BUTTON_START_AT_KEY);
    at_next_key_text = dialog_text(BUTTON_START_AT_NEXT_KEY);
    show_copy_start();
}

void CCutSettingsDialog::set_copy_start(int32_t start, std::vector<int64_t> key_times,
                                        std::function<void(int32_t)> move) {
    start_ms = start;
    key_times_us = std::move(key_times);
    move_start = std::move(move);
}

// The note shows only when the copy start is known; the key button is hidden when the start
// already sits on its key picture, and the next-key button is hidden when next_key_us is negative
// (no later key).
void CCutSettingsDialog::show_copy_start() {
    const CopyStart copy = copy_start_of(start_ms, key_times_us);
    copy_start_note->setText(qs(copy_note_text(copy, note_before_text, note_at_start_text)));
    copy_start_note->setVisible(copy.known);
    // Each offer names where the start would go: the key picture's own time.
    start_at_key_button->setText(
        qs(with_value(at_key_text, format_time_text(picture_position(copy.key_us)))));
    start_at_key_button->setVisible(copy.known && !copy.at_start());
    start_at_next_key_button->setText(
        qs(with_value(at_next_key_text, format_time_text(picture_position(copy.next_key_us)))));
    start_at_next_key_button->setVisible(copy.known && copy.next_key_us >= 0);
}

// Recomputes the copy start from the current start, so a second press acts on the start an earlier
// press moved. An unknown copy start or a negative key time changes nothing.
void CCutSettingsDialog::move_start_to_key(bool next) {
    const CopyStart copy = copy_start_of(start_ms, key_times_us);
    const int64_t key = next ? copy.next_key_us : copy.key_us;
    if (!copy.known || key < 0) {
        return;
    }
    start_ms = start_at_key(key);
    // The callback is optional; without one only the dialog's own start and note change.
    if (move_start) {
        move_start(start_ms);
    }
    show_copy_start();
}

// The format and rate lists matter only for a re-encode, so they are enabled just when the
// indirect method is chosen.
void CCutSettingsDialog::set_method(bool direct) {
    for (QComboBox* list : {format_list, video_rate_list, audio_rate_list, size_list,
                            sample_rate_list, frame_rate_list}) {
        list->setEnabled(!direct);
    }
}

void CCutSettingsDialog::start_cut() {
    OutputChoices choices;
    choices.direct_method = direct_radio->isChecked();
    choices.preset_index = format_list->currentIndex();
    choices.video_rate_text = video_rate_list->currentText().toStdString();
    choices.size_text = size_list->currentText().toStdString();
    choices.frame_rate_text = frame_rate_list->currentText().toStdString();
    choices.audio_rate_text = audio_rate_list->currentText().toStdString();
    choices.sample_rate_text = sample_rate_list->currentText().toStdString();
    // The channel count is fixed for cuts; no list offers it.
    choices.channel_count = CUT_CHANNEL_COUNT;
    // Kept before the folder checks: a refused folder leaves the choices made so far.
    chosen_choices = choices;

    if (take_output_target(folder_field, name_field, folder_missing_text, chosen_folder,
                           chosen_name)) {
        accept();
    }
}

bool CCutSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter does nothing here: only the start button accepts, after its checks.
    if (is_enter_press(event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
