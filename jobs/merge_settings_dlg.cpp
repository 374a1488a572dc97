/*
 * Lets a user pick the merge method, an output profile, the folder and a name, and keeps what was
 * picked in public fields for the caller to read after exec returns. The constructor binds the
 * form's widgets to numeric control ids through the control map. exec runs init on every opening,
 * which resets the texts, the lists, the folder and chosen_choices to the merge defaults, with the
 * direct method on and every list disabled. The radio buttons enable or disable all the lists
 * together. The start button gathers the list texts into an OutputChoices and accepts only when a
 * name is given and the output target is taken.
 */
#include "jobs/merge_settings_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "app/app_paths.h"
#include "app/platform_services.h"
#include "jobs/dialog_support.h"
#include "jobs/output_profiles.h"
#include "ui_merge_settings.h"

namespace {

constexpr int IDC_DIRECT_MERGE = 1256;
constexpr int IDC_INDIRECT_MERGE = 1007;
constexpr int IDC_FORMAT = 1105;
constexpr int IDC_VIDEO_RATE = 1066;
constexpr int IDC_SIZE = 1063;
constexpr int IDC_FRAME_RATE = 1065;
constexpr int IDC_AUDIO_RATE = 1070;
constexpr int IDC_SAMPLE_RATE = 1067;
constexpr int IDC_CHANNELS = 1068;
constexpr int IDC_VIDEO_CODEC = 1064;
constexpr int IDC_AUDIO_CODEC = 1069;
constexpr int IDC_BROWSE = 1072;
constexpr int IDC_START_MERGE = 1;

struct ControlText {
    int id;
    TextKey text;
};
// Label and button ids paired with the text key init puts on them; setting the "text" property
// lets one loop serve labels, radio buttons and push buttons alike.
constexpr ControlText CONTROL_TEXTS[] = {
    {1268, LABEL_METHOD},
    {IDC_DIRECT_MERGE, RADIO_DIRECT_MERGE},
    {IDC_INDIRECT_MERGE, RADIO_INDIRECT_MERGE},
    {1269, HEADING_FORMAT},
    {1270, LABEL_VIDEO_RATE},
    {1271, HEADING_SIZE},
    {1272, HEADING_FRAME_RATE},
    {1273, LABEL_AUDIO_RATE},
    {1274, LABEL_SAMPLE_RATE},
    {1275, NOTE_DIRECT_MERGE},
    {1276, LABEL_OUTPUT_FOLDER},
    {IDC_BROWSE, BUTTON_BROWSE},
    {1277, LABEL_FILE_NAME},
    {IDC_START_MERGE, BUTTON_START_MERGE},
};

std::string text_of(const QComboBox* list) {
    return list->currentText().toStdString();
}

}  // namespace

CMergeSettingsDialog::CMergeSettingsDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::MergeSettingsDialog) {
    ui->setupUi(this);
    controls.collect(this);
    controls.bind(direct_radio, IDC_DIRECT_MERGE);
    controls.bind(indirect_radio, IDC_INDIRECT_MERGE);
    controls.bind(format_list, IDC_FORMAT);
    controls.bind(video_rate_list, IDC_VIDEO_RATE);
    controls.bind(size_list, IDC_SIZE);
    controls.bind(frame_rate_list, IDC_FRAME_RATE);
    controls.bind(audio_rate_list, IDC_AUDIO_RATE);
    controls.bind(sample_rate_list, IDC_SAMPLE_RATE);
    controls.bind(channel_list, IDC_CHANNELS);
    controls.bind(video_codec_list, IDC_VIDEO_CODEC);
    controls.bind(audio_codec_list, IDC_AUDIO_CODEC);
    controls.bind(folder_field, IDC_OUTPUT_FOLDER);
    controls.bind(name_field, IDC_OUTPUT_NAME);
    controls.bind(start_button, IDC_START_MERGE);
    // The size is fixed at the form's laid-out size, so the dialog cannot be resized.
    move(30, 30);
    setFixedSize(size());

    connect(direct_radio, &QRadioButton::clicked, this, [this] { set_method(true); });
    connect(indirect_radio, &QRadioButton::clicked, this, [this] { set_method(false); });
    connect(static_cast<QPushButton*>(control(IDC_BROWSE)), &QPushButton::clicked, this,
            [this] { choose_output_folder(folder_field); });
    connect(start_button, &QPushButton::clicked, this, [this] { start_merge(); });
    filter_keys_of_children(this);
}

CMergeSettingsDialog::~CMergeSettingsDialog() = default;

int CMergeSettingsDialog::exec() {
    // init runs before every modal run, so a reopened dialog shows the defaults again, not the
    // previous choices.
    init();
    return QDialog::exec();
}

void CMergeSettingsDialog::init() {
    for (const ControlText& t : CONTROL_TEXTS) {
        control(t.id)->setProperty("text", qs(dialog_text(t.text)));
    }
    setWindowTitle(qs(dialog_text(APP_NAME)));
    const std::string default_name = dialog_text(DEFAULT_MERGE_NAME);
    const std::string folder = read_setting(SETTING_OUTPUT_FOLDER);
    start_button->setToolTip(qs(dialog_text(BUTTON_START_MERGE)));
    // Reset on each opening; start_merge overwrites it, and its channel_count is the fallback when
    // the channel list's text is not recognised.
    chosen_choices = default_output_choices(JobLauncher::MERGE, {});
    name_field->setText(qs(default_name));

    // Direct is checked and every list disabled, the same state that set_method(true) gives.
    direct_radio->setChecked(true);
    format_list->setEnabled(false);
    fill_value_list(format_list, ::format_list());
    folder_field->setText(qs(folder));

    // Each list gets the merge launcher's entries and default index; the two codec lists hold one
    // entry each.
    const std::pair<QComboBox*, ValueList> lists[] = {
        {size_list, ::picture_size_list(JobLauncher::MERGE)},
        {frame_rate_list, ::frame_rate_list(JobLauncher::MERGE, {})},
        {video_rate_list, ::video_rate_list(JobLauncher::MERGE)},
        {sample_rate_list, ::sample_rate_list(JobLauncher::MERGE)},
        {audio_rate_list, ::audio_rate_list(JobLauncher::MERGE)},
        {channel_list, ::channel_list()},
        // The hidden codec lists hold preset 0's codecs.
        {video_codec_list, ValueList{{OUTPUT_PRESETS[0].video_codec_name}, 0}},
        {audio_codec_list, ValueList{{OUTPUT_PRESETS[0].audio_codec_name}, 0}},
    };
    for (const auto& [list, values] : lists) {
        list->setEnabled(false);
        fill_value_list(list, values);
    }
}

void CMergeSettingsDialog::set_method(bool direct) {
    // One flag switches all nine lists, the hidden codec lists included.
    for (QComboBox* list :
         {format_list, size_list, frame_rate_list, video_rate_list, sample_rate_list,
          audio_rate_list, channel_list, video_codec_list, audio_codec_list}) {
        list->setEnabled(!direct);
    }
}

void CMergeSettingsDialog::start_merge() {
    // Read from the hidden lists first, then overwritten below when the format index names a
    // preset.
    video_codec_text = text_of(video_codec_list);
    audio_codec_text = text_of(audio_codec_list);
    const std::string no_name_text = dialog_text(MSG_ENTER_A_NAME);
    const std::string folder_missing_text = dialog_text(MSG_FOLDER_MISSING);
    // An empty name ends the step here with nothing stored, so chosen_choices keeps its earlier
    // value.
    if (name_field->text().isEmpty()) {
        platform().message_box(no_name_text);
        return;
    }
    OutputChoices choices;
    choices.direct_method = direct_radio->isChecked();
    choices.preset_index = format_list->currentIndex();
    // currentIndex is -1 on an empty combo box; the guard then keeps the codec texts read from the
    // hidden lists.
    if (choices.preset_index >= 0 && choices.preset_index < OUTPUT_PRESET_COUNT) {
        video_codec_text = OUTPUT_PRESETS[choices.preset_index].video_codec_name;
        audio_codec_text = OUTPUT_PRESETS[choices.preset_index].audio_codec_name;
    }
    choices.size_text = text_of(size_list);
    // A size that cannot be read only warns: the step goes on and the text is still stored.
    if (!parse_size_text(choices.size_text)) {
        platform().message_box(SIZE_NOT_READ_MESSAGE);
    }
    choices.frame_rate_text = text_of(frame_rate_list);
    choices.video_rate_text = text_of(video_rate_list);
    choices.sample_rate_text = text_of(sample_rate_list);
    choices.channel_count =
        channel_count_from_text(text_of(channel_list)).value_or(chosen_choices.channel_count);
    choices.audio_rate_text = text_of(audio_rate_list);
    // Stored before the folder is checked, so the choices are kept even when the target check
    // fails.
    chosen_choices = choices;

    // The dialog closes with OK only when take_output_target returns true; otherwise it stays
    // open.
    if (take_output_target(folder_field, name_field, folder_missing_text, chosen_folder,
                           chosen_name)) {
        accept();
    }
}

bool CMergeSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter never reaches the default button; Escape keeps cancelling.
    if (is_enter_press(event)) {
        // Returning true consumes the press, so neither the child nor the default button acts on
        // it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CMergeSettingsDialog::start_window_drag(const QPoint& point) {
    window_drag.start(point);
}

void CMergeSettingsDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left press is not passed on to QDialog; presses of other buttons are.
        start_window_drag(event->position().toPoint());
        return;
    }
    QDialog::mousePressEvent(event);
}

void CMergeSettingsDialog::mouseMoveEvent(QMouseEvent* event) {
    // When window_drag does not take the move, QDialog handles it as usual.
    if (!window_drag.mouse_move(event)) QDialog::mouseMoveEvent(event);
}

void CMergeSettingsDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (!window_drag.mouse_release(event)) QDialog::mouseReleaseEvent(event);
}
