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
    const char* key;  // JIEMIAN
};
constexpr ControlText CONTROL_TEXTS[] = {
    {1268, "yzfa"},
    {IDC_DIRECT_MERGE, "zjhb"},
    {IDC_INDIRECT_MERGE, "jjhb"},
    {1269, "spgs"},
    {1270, "spzl"},
    {1271, "spdx"},
    {1272, "zl"},
    {1273, "ypzl"},
    {1274, "ypcyl"},
    {1275, "zyzjhb"},
    {1276, "scml"},
    {IDC_BROWSE, "ll"},
    {1277, "wjm"},
    {IDC_START_MERGE, "kshb"},
};

std::string text_of(const QComboBox* list) {
    return list->currentText().toStdString();
}

}  // namespace

CSettings::CSettings(QWidget* parent) : QDialog(parent), ui(new Ui::MergeSettingsDialog) {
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
    move(30, 30);
    setFixedSize(size());

    connect(direct_radio, &QRadioButton::clicked, this, [this] { set_method(true); });
    connect(indirect_radio, &QRadioButton::clicked, this, [this] { set_method(false); });
    connect(static_cast<QPushButton*>(control(IDC_BROWSE)), &QPushButton::clicked, this,
            [this] { choose_output_folder(folder_field); });
    connect(start_button, &QPushButton::clicked, this, [this] { start_merge(); });
    filter_keys_of_children(this);
}

CSettings::~CSettings() = default;

int CSettings::exec() {
    init();
    return QDialog::exec();
}

void CSettings::init() {
    for (const ControlText& t : CONTROL_TEXTS) {
        control(t.id)->setProperty("text", qs(dialog_text("JIEMIAN", t.key)));
    }
    setWindowTitle(qs(dialog_text("APPLICATION", "name")));
    const std::string default_name = dialog_text("JIEMIAN", "hbhwj");
    const std::string folder = read_setting("PATH", "name");
    start_button->setToolTip(qs(dialog_text("JIEMIAN", "kshb")));
    name_field->setText(qs(default_name));

    direct_radio->setChecked(true);
    format_list->setEnabled(false);
    fill_value_list(format_list, ::format_list());
    folder_field->setText(qs(folder));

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

void CSettings::set_method(bool direct) {
    for (QComboBox* list :
         {format_list, size_list, frame_rate_list, video_rate_list, sample_rate_list,
          audio_rate_list, channel_list, video_codec_list, audio_codec_list}) {
        list->setEnabled(!direct);
    }
}

void CSettings::start_merge() {
    video_codec_text = text_of(video_codec_list);
    audio_codec_text = text_of(audio_codec_list);
    const std::string no_name_text = dialog_text("TISHI", "xsrwjm");
    const std::string folder_missing_text = dialog_text("TISHI", "mlbcz");
    if (name_field->text().isEmpty()) {
        platform().message_box(no_name_text);
        return;
    }
    merge_settings.direct_method = direct_radio->isChecked();
    const int preset = format_list->currentIndex();
    if (preset >= 0 && preset < OUTPUT_PRESET_COUNT) {
        video_codec_text = OUTPUT_PRESETS[preset].video_codec_name;
        audio_codec_text = OUTPUT_PRESETS[preset].audio_codec_name;
    }
    if (const std::optional<PictureSize> size = parse_size_text(text_of(size_list))) {
        merge_settings.frame_width = size->width;
        merge_settings.frame_height = size->height;
    } else {
        platform().message_box(SIZE_NOT_READ_MESSAGE);
    }
    merge_settings.frame_rate_text = text_of(frame_rate_list);
    merge_settings.video_rate_bps = parse_rate_text(text_of(video_rate_list));
    merge_settings.video_codec_name = video_codec_text;
    merge_settings.sample_rate_hz = parse_rate_text(text_of(sample_rate_list));
    merge_settings.channel_count =
        channel_count_from_text(text_of(channel_list)).value_or(merge_settings.channel_count);
    merge_settings.audio_rate_bps = parse_rate_text(text_of(audio_rate_list));
    merge_settings.audio_codec_name = audio_codec_text;

    if (take_output_target(folder_field, name_field, format_list, folder_missing_text,
                           chosen_folder, chosen_name, chosen_extension)) {
        accept();
    }
}

bool CSettings::eventFilter(QObject* watched, QEvent* event) {
    // Enter never reaches the default button; Escape keeps cancelling.
    if (is_enter_press(event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CSettings::start_window_drag(const QPoint& point) {
    window_drag.start(point);
}

void CSettings::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        start_window_drag(event->position().toPoint());
        return;
    }
    QDialog::mousePressEvent(event);
}

void CSettings::mouseMoveEvent(QMouseEvent* event) {
    if (!window_drag.mouse_move(event)) QDialog::mouseMoveEvent(event);
}

void CSettings::mouseReleaseEvent(QMouseEvent* event) {
    if (!window_drag.mouse_release(event)) QDialog::mouseReleaseEvent(event);
}
