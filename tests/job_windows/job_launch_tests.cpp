// Cuts and merges started from the main window as a user starts them: the settings
// dialog answered, a real runner on the test media, the progress dialog followed to its
// end through the runner's queued events, the messages and shell requests recorded;
// every output checked with ffprobe and a full decode.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/profile_file.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"
#include "controls/label.h"
#include "job_test_support.h"
#include "jobs/cut_settings_dlg.h"
#include "jobs/file_rows.h"
#include "jobs/job_launcher.h"
#include "jobs/merge_settings_dlg.h"
#include "jobs/progress_dlg.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double duration_of(const std::string& path) {
    const nlohmann::json info = ffprobe(path);
    return info.is_null() ? -1.0 : std::stod(info["format"]["duration"].get<std::string>());
}

// What a settings dialog is told before its start button is pressed.
struct DialogChoices {
    std::string folder;
    bool reencode = false;
    int preset = 0;
    std::string size;  // empty: the default
    std::string name;  // empty: as the dialog proposes
};

DialogChoices choose(std::string folder, bool reencode = false, int preset = 0,
                     std::string size = {}, std::string name = {}) {
    return DialogChoices{std::move(folder), reencode, preset, std::move(size), std::move(name)};
}

template <class D>
void fill_and_start(D* d, const DialogChoices& c, int start_id) {
    static_cast<QLineEdit*>(d->control(1003))->setText(q(c.folder));
    if (c.reencode) static_cast<QAbstractButton*>(d->control(1007))->click();
    static_cast<QComboBox*>(d->control(1105))->setCurrentIndex(c.preset);
    if (!c.size.empty())
        static_cast<QComboBox*>(d->control(start_id == 1 ? 1063 : 1191))->setCurrentText(q(c.size));
    if (!c.name.empty()) static_cast<QLineEdit*>(d->control(1075))->setText(q(c.name));
    static_cast<QAbstractButton*>(d->control(start_id))->click();
}

std::vector<std::string> one(TextKey key) {
    return {key_text(key)};
}

}  // namespace

class JobLaunchTests : public QObject {
    Q_OBJECT

    std::unique_ptr<JobTestEnv> env;
    std::unique_ptr<CMainWindow> window;

    CJobLauncher& launcher() { return *window->job_launcher; }
    CCheckListCtrl* list() { return qobject_cast<CCheckListCtrl*>(window->control(IDC_FILE_LIST)); }
    CTestPlatform& desktop() { return env->desktop(); }

    void load_cut(const std::string& path, const char* start, const char* end) {
        window->cut_source_path = path;
        qobject_cast<QLineEdit*>(window->control(IDC_START_TIME))->setText(start);
        qobject_cast<QLineEdit*>(window->control(IDC_END_TIME))->setText(end);
    }

    // Counts (and closes) every modal dialog that opens while it runs; ends with the window.
    int* count_dialogs() {
        auto* dialogs = new int(0);
        auto* guard = new QTimer(window.get());
        QObject::connect(guard, &QTimer::timeout, [dialogs] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++*dialogs;
                d->reject();
            }
        });
        QObject::connect(guard, &QObject::destroyed, [dialogs] { delete dialogs; });
        guard->start(20);
        return dialogs;
    }

    // Presses Convert, answers the cut dialog with c, and returns once the job's end has
    // arrived (at once when nothing was started).
    void convert(const DialogChoices& c) {
        when_shown<CCutSettingsDialog>([c](CCutSettingsDialog* d) { fill_and_start(d, c, 1194); });
        QTest::mouseClick(window->control(IDC_CONVERT), Qt::LeftButton, {},
                          window->control(IDC_CONVERT)->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!launcher().job_running(), 120000);
    }
    void merge(const DialogChoices& c) {
        qobject_cast<QTabBar*>(window->control(IDC_MODE_TAB))->setCurrentIndex(1);
        when_shown<CMergeSettingsDialog>([c](CMergeSettingsDialog* d) { fill_and_start(d, c, 1); });
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!launcher().job_running(), 120000);
    }
    std::vector<FileStatus> statuses() {
        std::vector<FileStatus> s;
        for (const FileOutcome& f : launcher().last_result().files) s.push_back(f.status);
        return s;
    }

    void expect_clean(const std::string& path) {
        QVERIFY2(fs::exists(path), path.c_str());
        QCOMPARE(q(decode_errors(path)), QString());
    }

    QString status_text(int row) { return list()->item(row, COLUMN_STATUS)->text(); }

    void make_window() {
        window = std::make_unique<CMainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void init() {
        env = std::make_unique<JobTestEnv>();
        make_window();
    }
    void cleanup() {
        window.reset();
        env.reset();
    }

    void preconditions_stop_the_launch_with_their_messages() {
        const int* dialogs = count_dialogs();
        // No file loaded: Convert shows qxtjsp and opens no dialog.
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        // Empty list; then one checked row of two.
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        add_list_row(list(), "/v/a.mp4");
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        add_list_row(list(), "/v/b.mp4");
        list()->set_row_state_image(1, STATE_UNCHECKED);
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        // A thousand checked files are more than a job holds.
        for (int i = 2; i < 1001; ++i) add_list_row(list(), "/v/c.mp4");
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        QTest::qWait(100);
        QCOMPARE(*dialogs, 0);
        const std::vector<std::string> expected = {
            key_text(MSG_ADD_A_FILE_FIRST), key_text(MSG_ADD_A_FILE_FIRST),
            key_text(MSG_CHECK_TWO_FILES), key_text(MSG_CHECK_TWO_FILES), TOO_MANY_FILES_MESSAGE};
        QCOMPARE(desktop().message_boxes, expected);
        // The checked rows in list order.
        QCOMPARE(launcher().checked_rows.size(), size_t(1000));
        QCOMPARE(launcher().checked_rows[0], 0);
        QCOMPARE(launcher().checked_rows[1], 2);
        QCOMPARE(launcher().checked_rows[999], 1000);
        QVERIFY(!launcher().job_running());
    }

    // A range that cannot be cut is refused before the settings dialog opens, and nothing
    // reaches the output folder the dialog would have offered.
    void an_empty_or_late_range_is_refused_before_the_dialog_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        const QString empty = q(key_text(MSG_END_NOT_AFTER_START));
        const QString late = q(key_text(MSG_START_PAST_END));
        QTest::newRow("end before start") << "00:00:05.000"
                                          << "00:00:02.000" << empty;
        QTest::newRow("end at start") << "00:00:03.500"
                                      << "00:00:03.500" << empty;
        QTest::newRow("end typed negative") << "00:00:00.000"
                                            << "-00:00:02.000" << empty;
        // A start past the end is named as such, whatever end comes with it.
        QTest::newRow("start past the end, end before it") << "00:00:40.000"
                                                           << "00:00:30.000" << late;
        QTest::newRow("start past the end") << "00:00:30.000"
                                            << "00:00:40.000" << late;
        QTest::newRow("start at the end") << "00:00:24.000"
                                          << "00:00:25.000" << late;
    }
    void an_empty_or_late_range_is_refused_before_the_dialog() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        const std::string out = env->new_folder("out");
        profile_write(env->setting_path(), "PATH", "name", out);
        // Loaded as a user loads it; the file is 24 s long.
        desktop().open_file_answers = {{fixture("h264_aac.mp4")}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD))->click();
        QCOMPARE(window->cut_source_path, fixture("h264_aac.mp4"));
        qobject_cast<QLineEdit*>(window->control(IDC_START_TIME))->setText(start);
        qobject_cast<QLineEdit*>(window->control(IDC_END_TIME))->setText(end);
        const int* dialogs = count_dialogs();
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QTest::qWait(100);
        QCOMPARE(*dialogs, 0);
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{message.toStdString()});
        QVERIFY(desktop().shell_requests.empty());
        QVERIFY(!launcher().job_running());
        QVERIFY(fs::is_empty(out));
    }

    // The refusals speak the language the user chose: the keys the window asks for are
    // the ones the shipped language files hold.
    void range_refusals_read_the_shipped_language_files_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("english") << "english.ini";
        QTest::newRow("chinese") << "chinese_simplified.ini";
    }
    void range_refusals_read_the_shipped_language_files() {
        QFETCH(QString, file);
        const std::string shipped =
            std::string(VELMORA_SOURCE_DIR) + "/languages/" + file.toStdString();
        fs::copy_file(shipped, env->program_dir + "/languages/" + file.toStdString());
        profile_write(env->setting_path(), "LANGUAGE", "file", file.toStdString());
        make_window();
        const std::string empty_range = profile_read(shipped, "TISHI", "jsbzksh");
        const std::string late_start = profile_read(shipped, "TISHI", "kscgwj");
        QVERIFY(!empty_range.empty() && !late_start.empty() && empty_range != late_start);
        load_cut(fixture("h264_aac.mp4"), "00:00:04.000", "00:00:01.000");
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        load_cut(fixture("h264_aac.mp4"), "00:01:00.000", "00:02:00.000");
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QCOMPARE(desktop().message_boxes, (std::vector<std::string>{empty_range, late_start}));
    }

    // A source the job cannot take is named in the words adding a file uses; a cut is
    // refused before its dialog, a merge once its dialog has given the method.
    void a_source_the_job_cannot_take_is_named_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("merging");
        QTest::newRow("cut of no media") << "text.txt" << false;
        QTest::newRow("cut of sound only") << "audio_only.mp3" << false;
        QTest::newRow("merge with no media in the middle") << "text.txt" << true;
        QTest::newRow("merge with sound only in the middle") << "audio_only.mp3" << true;
    }
    void a_source_the_job_cannot_take_is_named() {
        QFETCH(QString, name);
        QFETCH(bool, merging);
        const std::string out = env->new_folder("out");
        const std::string bad = fixture(name.toStdString());
        if (merging) {
            add_list_row(list(), fixture("tc_part_a.mp4"));
            add_list_row(list(), bad);
            add_list_row(list(), fixture("tc_part_c.avi"));
            merge(choose(out, true));
        } else {
            load_cut(bad, "00:00:00.000", "00:00:01.000");
            const int* dialogs = count_dialogs();
            qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
            QTest::qWait(100);
            QCOMPARE(*dialogs, 0);
        }
        QCOMPARE(desktop().message_boxes,
                 std::vector<std::string>{key_text(MSG_CANNOT_READ) + name.toStdString() + " " +
                                          key_text(MSG_NOT_A_VIDEO)});
        // No job ran: a job that started would have left its result.
        QVERIFY(launcher().last_result().files.empty());
        QVERIFY(fs::is_empty(out));
    }

    // The cut holds what the marks ask for, by the numbers its pictures carry
    // (numbered.mp4: key pictures at 1.48 and 3.08 s, 25 pictures a second, its recipe),
    // and the CLI, given the same marks, writes the same packets.
    void direct_cut_of_a_marked_range_matches_the_cli() {
        const std::string source = fixture("numbered.mp4");
        const std::string out = env->new_folder("out ç");
        // Added as a user adds it: the file dialog answers with the fixture.
        desktop().open_file_answers = {{source}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD))->click();
        QCOMPARE(window->cut_source_path, source);
        load_cut(source, "00:00:03.040", "00:00:05.000");
        convert(choose(out));
        const std::string written = out + "/numbered.mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, one(MSG_CUT_DONE));
        QCOMPARE(desktop().shell_requests, std::vector<std::string>{out});
        QCOMPARE(statuses(), std::vector<FileStatus>{FileStatus::DONE});
        QCOMPARE(launcher().last_result().output_path, written);
        QVERIFY(!launcher().progress_dialog->isVisible());
        // From the key picture before 3.04 s (1.48 s: picture 37) through the last picture
        // shown before 5 s (124), each once.
        const std::vector<int> numbers = picture_numbers(written);
        QVERIFY(!numbers.empty());
        QCOMPARE(numbers.front(), 37);
        QVERIFY2(numbers.back() >= 124 && numbers.back() <= 126,
                 qPrintable(QString::number(numbers.back())));
        for (size_t i = 1; i < numbers.size(); ++i) QCOMPARE(numbers[i], numbers[i - 1] + 1);
        const std::string cli_out = env->new_folder("cli");
        const CommandResult cli = run_command({cli_path(), "cut", source, "--start", "00:00:03.040",
                                               "--end", "00:00:05.000", "--out-dir", cli_out});
        QCOMPARE(cli.exit_code, 0);
        QCOMPARE(packet_pts(written, "v:0"), packet_pts(cli_out + "/numbered.mp4", "v:0"));
        QCOMPARE(packet_pts(written, "a:0"), packet_pts(cli_out + "/numbered.mp4", "a:0"));
    }
    // Re-encoded from exactly the start: pictures 34 (1.36 s) to 83, the source's rate kept.
    void reencoded_cut_writes_the_chosen_profile_like_the_cli() {
        const std::string source = fixture("numbered.mp4");
        const std::string out = env->new_folder("out");
        load_cut(source, "00:00:01.360", "00:00:03.360");
        convert(choose(out, true, 1, "640*480", "piece"));
        const std::string written = out + "/piece.mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, one(MSG_CUT_DONE));
        const nlohmann::json info = ffprobe(written);
        QCOMPARE(q(stream_of(info, "video")["codec_name"]), QString("h264"));
        QCOMPARE(stream_of(info, "video")["width"].get<int>(), 640);
        QCOMPARE(q(stream_of(info, "audio")["codec_name"]), QString("aac"));
        std::vector<int> expected(50);
        std::iota(expected.begin(), expected.end(), 34);
        QCOMPARE(picture_numbers(written), expected);
        const std::string cli_out = env->new_folder("cli");
        const CommandResult cli =
            run_command({cli_path(), "cut", source, "--start", "00:00:01.360", "--end",
                         "00:00:03.360", "--out-dir", cli_out, "--name", "piece", "--reencode",
                         "--preset", "1", "--size", "640*480"});
        QCOMPARE(cli.exit_code, 0);
        QCOMPARE(packet_pts(written, "v:0"), packet_pts(cli_out + "/piece.mp4", "v:0"));
        QCOMPARE(packet_pts(written, "a:0"), packet_pts(cli_out + "/piece.mp4", "a:0"));
    }

    // Marks set as a user sets them, from the pictures on screen: Start Point on a picture
    // reached by keys, O on another. Re-encoded, the cut runs exactly from the first to the
    // last picture seen (numbered.mp4: 25 pictures a second).
    void the_pictures_seen_at_the_marks_begin_and_end_the_cut() {
        const std::string source = fixture("numbered.mp4");
        const std::string out = env->new_folder("out");
        desktop().open_file_answers = {{source}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD))->click();
        QTRY_VERIFY(!window->preview_pending());
        QWidget* slider = window->control(IDC_SLIDER);
        slider->setFocus();
        // A tenth of 12 s on (picture 30), one picture on (31 at 1.24 s): the start.
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Right}) {
            QTest::keyClick(slider, key);
            QTRY_VERIFY(!window->preview_pending());
        }
        qobject_cast<QAbstractButton*>(window->control(IDC_START_POINT))->click();
        // Another tenth on: picture 61 at 2.44 s is the last one kept.
        QTest::keyClick(slider, Qt::Key_PageDown);
        QTRY_VERIFY(!window->preview_pending());
        QTest::keyClick(slider, Qt::Key_O);
        QCOMPARE(qobject_cast<QLineEdit*>(window->control(IDC_START_TIME))->text(),
                 QString("00:00:01.240"));
        QCOMPARE(qobject_cast<QLineEdit*>(window->control(IDC_END_TIME))->text(),
                 QString("00:00:02.480"));
        convert(choose(out, true, 1, "640*480", "marked"));
        const std::string written = out + "/marked.mp4";
        expect_clean(written);
        std::vector<int> expected(31);
        std::iota(expected.begin(), expected.end(), 31);
        QCOMPARE(picture_numbers(written), expected);
    }

    // The cut settings tell where a copy begins and move the start onto the key picture
    // before it or the next one; the moved start is the main window's and the cut's.
    void the_cut_settings_move_the_start_onto_a_key_picture() {
        const std::string source = fixture("numbered.mp4");
        const std::string out = env->new_folder("out");
        desktop().open_file_answers = {{source}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD))->click();
        QTRY_COMPARE(window->key_times().size(), size_t(8));
        auto* start = qobject_cast<QLineEdit*>(window->control(IDC_START_TIME));
        start->setText("00:00:05.500");
        bool checked = false;
        when_shown<CCutSettingsDialog>([&](CCutSettingsDialog* d) {
            auto* note = qobject_cast<QLabel*>(d->control(1270));
            auto* at_key = qobject_cast<QAbstractButton*>(d->control(1271));
            auto* at_next = qobject_cast<QAbstractButton*>(d->control(1272));
            QCOMPARE(note->text(), q(key_text(NOTE_COPY_BEGINS)));
            QVERIFY(note->isVisible() && at_key->isVisible() && at_next->isVisible());
            at_key->click();
            QCOMPARE(start->text(), QString("00:00:04.520"));
            QCOMPARE(note->text(), q(key_text(NOTE_COPY_AT_START)));
            QVERIFY(!at_key->isVisible());
            at_next->click();
            QCOMPARE(start->text(), QString("00:00:05.960"));
            checked = true;
            fill_and_start(d, choose(out), 1194);
        });
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QVERIFY(checked);
        const std::string written = out + "/numbered.mp4";
        expect_clean(written);
        // A copy from the key picture at 5.96 s: picture 149 first.
        const std::vector<int> numbers = picture_numbers(written);
        QVERIFY(!numbers.empty());
        QCOMPARE(numbers.front(), 149);
        QCOMPARE(qobject_cast<CBitmapSlider*>(window->control(IDC_SLIDER))->get_range_start_mark(),
                 5960);
    }

    void a_taken_name_gets_the_next_free_number_and_the_old_test_name_survives() {
        const std::string out = env->new_folder("out");
        std::ofstream(out + "/h264_aac.mp4") << "first";
        std::ofstream(out + "/h264_aac(0).mp4") << "second";
        std::ofstream(out + "/jlewhqlhqwenqfwk.mp4") << "the user's own video";
        load_cut(fixture("h264_aac.mp4"), "00:00:00.000", "00:00:01.000");
        convert(choose(out));
        expect_clean(out + "/h264_aac(1).mp4");
        QCOMPARE(read_all(out + "/h264_aac.mp4"), std::string("first"));
        QCOMPARE(read_all(out + "/h264_aac(0).mp4"), std::string("second"));
        QCOMPARE(read_all(out + "/jlewhqlhqwenqfwk.mp4"), std::string("the user's own video"));
        QCOMPARE(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
    }

    void a_source_without_extension_is_cut_into_its_containers_usual_one() {
        const std::string folder = env->new_folder("in");
        const std::string source = folder + "/recording";
        fs::copy_file(fixture("h264_vorbis.mkv"), source);
        const std::string out = env->new_folder("out");
        load_cut(source, "00:00:00.000", "00:00:02.000");
        convert(choose(out, false, 0, "", "take"));
        expect_clean(out + "/take.mkv");
        QCOMPARE(desktop().message_boxes, one(MSG_CUT_DONE));
    }

    void direct_merge_of_compatible_files() {
        const std::string out = env->new_folder("out");
        qobject_cast<QTabBar*>(window->control(IDC_MODE_TAB))->setCurrentIndex(1);
        desktop().open_file_answers = {
            {fixture("h264_aac.mp4"), fixture("copy_h264_aac_next.mp4")}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD_FILE))->click();
        QCOMPARE(list()->rowCount(), 2);
        // The job takes its files from the rows' data; what a cell reads changes nothing.
        list()->item(0, COLUMN_PATH)->setText("/nowhere/else.mp4");
        list()->item(1, COLUMN_FORMAT)->setText("avi");
        merge(choose(out));
        const std::string written = out + "/" + key_text(DEFAULT_MERGE_NAME) + ".mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, one(MSG_MERGE_DONE));
        QCOMPARE(desktop().shell_requests, std::vector<std::string>{out});
        QVERIFY2(std::abs(duration_of(written) - 30.0) < 0.2,
                 qPrintable(QString::number(duration_of(written))));
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(status_text(row), q(key_text(STATUS_DONE)));
            QCOMPARE(list()->row_state_image(row), STATE_UNCHECKED);
            QCOMPARE(file_row(list(), row)->status, RowStatus::DONE);
        }
        QCOMPARE(launcher().files_done, 2);
        QCOMPARE(statuses(), (std::vector<FileStatus>{FileStatus::DONE, FileStatus::DONE}));
        QCOMPARE(launcher().last_result().output_path, written);
    }

    // The files are told apart by what they hold, not by the list's texts: 4:4:4 against
    // 4:2:0 pictures, and an extension apart in case only.
    void direct_merge_of_incompatible_files_is_refused_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("second_name");
        QTest::newRow("pixel format apart") << "copy_h264_444.mp4"
                                            << "copy_h264_444.mp4";
        QTest::newRow("extension case apart") << "copy_h264_aac_next.mp4"
                                              << "next.MP4";
    }
    void direct_merge_of_incompatible_files_is_refused() {
        QFETCH(QString, second);
        QFETCH(QString, second_name);
        const std::string out = env->new_folder("out");
        const std::string second_path = env->new_folder("in") + "/" + second_name.toStdString();
        fs::copy_file(fixture(second.toStdString()), second_path);
        add_list_row(list(), fixture("h264_aac.mp4"));
        add_list_row(list(), second_path);
        merge(choose(out));
        QCOMPARE(desktop().message_boxes, one(MSG_CANNOT_MERGE_DIRECTLY));
        QVERIFY(fs::is_empty(out));
        QVERIFY(!launcher().progress_dialog->isVisible());
        QVERIFY(launcher().last_result().files.empty());
        // The indirect merge of the same files goes ahead.
        desktop().message_boxes.clear();
        merge(choose(out, true));
        expect_clean(out + "/" + key_text(DEFAULT_MERGE_NAME) + ".mp4");
        QCOMPARE(desktop().message_boxes, one(MSG_MERGE_DONE));
    }

    // The middle file goes away after the merge was built, as a file on a removed disk
    // would: the rows are marked as each file finishes, while the job still runs, and the
    // end tells the failure.
    void reencoded_merge_with_a_middle_file_gone_reports_the_failure() {
        const std::string out = env->new_folder("out");
        const std::string middle = env->new_folder("in") + "/middle.mkv";
        fs::copy_file(fixture("tc_part_b.mkv"), middle);
        add_list_row(list(), fixture("h264_aac.mp4"));
        add_list_row(list(), middle);
        add_list_row(list(), fixture("copy_stream.mkv"));
        QStringList seen_while_running;
        QString first_file_line;
        when_shown<CProgressDialog>([&](CProgressDialog* d) {
            fs::remove(middle);
            auto* watch = new QTimer(d);
            QObject::connect(watch, &QTimer::timeout, d, [&, d] {
                if (first_file_line.isEmpty() && d->file_line->text() != "...")
                    first_file_line = d->file_line->text();
                const QString rows = status_text(0) + "|" + status_text(1) + "|" + status_text(2);
                if (d->isVisible() &&
                    (seen_while_running.isEmpty() || seen_while_running.last() != rows))
                    seen_while_running << rows;
            });
            watch->start(10);
        });
        merge(choose(out, true, 2, "", "three"));
        QCOMPARE(statuses(),
                 (std::vector<FileStatus>{FileStatus::DONE, FileStatus::FAILED, FileStatus::DONE}));
        QCOMPARE(q(launcher().last_result().files[1].reason.stage), QString("opening the input"));
        const QString ready = q(key_text(STATUS_READY));
        const QString done = q(key_text(STATUS_DONE));
        const QString failed = q(key_text(STATUS_FAILED));
        // Before the end: the first row done, then the second failed, the third not yet.
        QVERIFY2(seen_while_running.contains(done + "|" + failed + "|" + ready),
                 qPrintable(seen_while_running.join(" ; ")));
        QVERIFY2(first_file_line.startsWith(q(fixture("h264_aac.mp4")) + "   "),
                 qPrintable(first_file_line));
        QCOMPARE(status_text(0), done);
        QCOMPARE(status_text(1), failed);
        QCOMPARE(status_text(2), done);
        QCOMPARE(list()->row_state_image(0), STATE_UNCHECKED);
        QCOMPARE(list()->row_state_image(1), STATE_CHECKED);
        QCOMPARE(list()->row_state_image(2), STATE_UNCHECKED);
        QCOMPARE(file_row(list(), 1)->status, RowStatus::FAILED);
        QCOMPARE(launcher().files_done, 3);
        // The message, then the failed file with its reason.
        const std::string reason = launcher().last_result().files[1].reason.text();
        QVERIFY(reason.rfind("opening the input: ", 0) == 0);
        QCOMPARE(desktop().message_boxes,
                 std::vector<std::string>{key_text(MSG_MERGE_FAILED) + "\n\n" +
                                          fs::path(middle).filename().string() + ": " + reason});
        QCOMPARE(desktop().shell_requests, one(APP_HELP_URL));
        const std::string written = out + "/three.avi";
        expect_clean(written);
        const nlohmann::json info = ffprobe(written);
        QCOMPARE(q(stream_of(info, "video")["codec_name"]), QString("mpeg4"));
        QCOMPARE(q(stream_of(info, "audio")["codec_name"]), QString("mp3"));
        // 24 s and 20 s joined; the missing file adds nothing.
        const double length = duration_of(written);
        QVERIFY2(length > 43.5 && length < 44.6, qPrintable(QString::number(length)));
    }

    void progress_lines_and_a_stop_during_a_cut() {
        const std::string out = env->new_folder("out");
        const std::string source = fixture("copy_stream.mkv");
        load_cut(source, "00:00:00.000", "00:00:20.000");
        QString file_line, count_line;
        int file_bar = -1, count_bar = -1;
        when_shown<CProgressDialog>([&](CProgressDialog* d) {
            QCOMPARE(d->windowTitle(), q(key_text(APP_NAME)));
            QCOMPARE(d->stop_button->text(), q(key_text(BUTTON_STOP)));
            // Escape and Enter do nothing.
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::keyClick(d->stop_button, Qt::Key_Return);
            QVERIFY(d->isVisible());
            auto* wait = new QTimer(d);
            QObject::connect(wait, &QTimer::timeout, d, [&, d, wait] {
                if (d->file_bar->value() < 1) return;
                wait->stop();
                file_line = d->file_line->text();
                count_line = d->count_line->text();
                file_bar = d->file_bar->value();
                count_bar = d->count_bar->value();
                d->stop_button->click();
            });
            wait->start(20);
        });
        convert(choose(out, true, 0, "1920*1080", "stopped"));
        // The stopped job's end has arrived (convert waits for it) and showed nothing.
        QVERIFY(!launcher().progress_dialog->isVisible());
        QVERIFY(desktop().message_boxes.empty());
        QVERIFY(desktop().shell_requests.empty());
        const QRegularExpression line("^" + QRegularExpression::escape(q(source)) + "   (\\d+)% " +
                                      QRegularExpression::escape(q(key_text(PROGRESS_DONE))) + "$");
        QVERIFY2(line.match(file_line).hasMatch(), qPrintable(file_line));
        QCOMPARE(count_line,
                 q("0 " + key_text(PROGRESS_OF) + " 1 " + key_text(PROGRESS_FILES_DONE)));
        QCOMPARE(count_bar, 0);
        QVERIFY(file_bar >= 1 && file_bar < 100);
        // The stopped cut's output is finished with what was written.
        QVERIFY(launcher().last_result().stopped);
        QCOMPARE(statuses(), std::vector<FileStatus>{FileStatus::STOPPED});
        const std::string written = out + "/stopped.mp4";
        expect_clean(written);
        const double length = duration_of(written);
        QVERIFY2(length > 0.0 && length < 19.0, qPrintable(QString::number(length)));
        // A new launch after the stop works as ever.
        load_cut(fixture("h264_aac.mp4"), "00:00:00.000", "00:00:01.000");
        convert(choose(out));
        expect_clean(out + "/h264_aac.mp4");
        QCOMPARE(desktop().message_boxes, one(MSG_CUT_DONE));
    }

    // A cut the builder takes but FFmpeg cannot write: no container goes by the source's
    // extension, which a direct cut keeps.
    void a_failed_cut_opens_the_help_address() {
        const std::string out = env->new_folder("out");
        const std::string source = env->new_folder("in") + "/clip.unknownext";
        fs::copy_file(fixture("h264_aac.mp4"), source);
        load_cut(source, "00:00:00.000", "00:00:01.000");
        convert(choose(out));
        QCOMPARE(statuses(), std::vector<FileStatus>{FileStatus::FAILED});
        const FailureReason& reason = launcher().last_result().files[0].reason;
        QCOMPARE(q(reason.stage), QString("choosing the output container by its name"));
        // The message, then the reason.
        QCOMPARE(desktop().message_boxes,
                 std::vector<std::string>{key_text(MSG_CUT_FAILED) + "\n\n" + reason.text()});
        QCOMPARE(desktop().shell_requests, one(APP_HELP_URL));
        QVERIFY(fs::is_empty(out));
    }

    void a_cancelled_dialog_starts_nothing() {
        load_cut(fixture("h264_aac.mp4"), "00:00:00.000", "00:00:01.000");
        when_shown<CCutSettingsDialog>([](CCutSettingsDialog* d) { d->reject(); });
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QVERIFY(!launcher().job_running());
        QVERIFY(launcher().last_result().files.empty());
        QVERIFY(desktop().message_boxes.empty());
    }

    // Closing the window during a job stops it; the window's end waits for the runner, so
    // the output has its final name and is whole once the window is gone.
    void closing_the_window_during_a_job_stops_it_and_waits_for_it() {
        const std::string out = env->new_folder("out");
        load_cut(fixture("copy_stream.mkv"), "00:00:00.000", "00:00:20.000");
        when_shown<CCutSettingsDialog>([&](CCutSettingsDialog* d) {
            fill_and_start(d, choose(out, true, 0, "1920*1080", "closed"), 1194);
        });
        when_shown<CProgressDialog>([&](CProgressDialog* d) {
            auto* wait = new QTimer(d);
            QObject::connect(wait, &QTimer::timeout, d, [this, d, wait] {
                if (d->file_bar->value() < 1) return;
                wait->stop();
                window->close();
            });
            wait->start(20);
        });
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(launcher().job_running());  // its end has not come back yet
        window.reset();
        QVERIFY(desktop().message_boxes.empty());
        const std::string written = out + "/closed.mp4";
        expect_clean(written);
        QCOMPARE(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
        const double length = duration_of(written);
        QVERIFY2(length > 0.0 && length < 19.0, qPrintable(QString::number(length)));
    }
};

QTEST_MAIN(JobLaunchTests)
#include "job_launch_tests.moc"
