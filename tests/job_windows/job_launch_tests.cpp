// Cuts and merges started from the main window as a user starts them: the settings
// dialog answered, a real worker on the test media, the progress dialog followed to
// its end, the messages and shell requests recorded; every output checked with
// ffprobe and a full decode.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/control_ids.h"
#include "app/velmora_dlg.h"
#include "controls/check_list_ctrl.h"
#include "controls/label.h"
#include "job_test_support.h"
#include "jobs/cut_settings_dlg.h"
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

const nlohmann::json* stream_of(const nlohmann::json& info, const std::string& type) {
    for (const auto& s : info["streams"])
        if (s["codec_type"] == type) return &s;
    return nullptr;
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

}  // namespace

class JobLaunchTests : public QObject {
    Q_OBJECT

    std::unique_ptr<JobTestEnv> env;
    std::unique_ptr<CVelmoraDlg> window;

    CJobLauncher& launcher() { return *window->job_launcher; }
    CCheckListCtrl* list() { return qobject_cast<CCheckListCtrl*>(window->control(IDC_FILE_LIST)); }
    CTestPlatform& desktop() { return env->desktop(); }

    void load_cut(const std::string& path, const char* start, const char* end) {
        window->cut_source_path = path;
        qobject_cast<QLineEdit*>(window->control(IDC_START_TIME))->setText(start);
        qobject_cast<QLineEdit*>(window->control(IDC_END_TIME))->setText(end);
    }

    // Presses Convert, answers the cut dialog with c, and returns once the job's
    // progress dialog has closed and the worker has ended.
    void convert(const DialogChoices& c) {
        when_shown<CFileInfomation>([c](CFileInfomation* d) { fill_and_start(d, c, 1194); });
        QTest::mouseClick(window->control(IDC_CONVERT), Qt::LeftButton, {},
                          window->control(IDC_CONVERT)->rect().center());
        launcher().wait_for_worker();
    }
    void merge(const DialogChoices& c) {
        qobject_cast<QTabBar*>(window->control(IDC_MODE_TAB))->setCurrentIndex(1);
        when_shown<CSettings>([c](CSettings* d) { fill_and_start(d, c, 1); });
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        launcher().wait_for_worker();
    }
    MediaJob& job() { return *window->media_job; }

    void expect_clean(const std::string& path) {
        QVERIFY2(fs::exists(path), path.c_str());
        QCOMPARE(q(decode_errors(path)), QString());
    }

    QString status_text(int row) { return list()->item(row, 5)->text(); }

private slots:
    void init() {
        env = std::make_unique<JobTestEnv>();
        window = std::make_unique<CVelmoraDlg>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        env.reset();
    }

    void preconditions_stop_the_launch_with_their_messages() {
        // Any dialog that opens is counted and closed (the guard ends with the window).
        int dialogs = 0;
        auto* guard = new QTimer(window.get());
        QObject::connect(guard, &QTimer::timeout, [&dialogs] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                d->reject();
            }
        });
        guard->start(20);
        // No file loaded: Convert shows qxtjsp and opens no dialog.
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        // Empty list; then one checked row of two.
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        add_text_row(list(), "/v/a.mp4", "mp4", "00:00:01.000", "320*240");
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        add_text_row(list(), "/v/b.mp4", "mp4", "00:00:01.000", "320*240");
        list()->set_row_state_image(1, STATE_UNCHECKED);
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        // A thousand checked files are more than a job holds.
        for (int i = 2; i < 1001; ++i)
            add_text_row(list(), "/v/c.mp4", "mp4", "00:00:01.000", "1*1");
        qobject_cast<QAbstractButton*>(window->control(IDC_MERGE))->click();
        QTest::qWait(100);
        QCOMPARE(dialogs, 0);
        const std::vector<std::string> expected = {
            key_text("TISHI", "qxtjsp"), key_text("TISHI", "qxtjsp"), key_text("TISHI", "zslgwj"),
            key_text("TISHI", "zslgwj"), TOO_MANY_FILES_MESSAGE};
        QCOMPARE(desktop().message_boxes, expected);
        // checked_rows: the checked rows in order, then -1.
        QCOMPARE(launcher().checked_rows[0], 0);
        QCOMPARE(launcher().checked_rows[1], 2);
        QCOMPARE(launcher().checked_rows[999], 1000);
        QCOMPARE(launcher().checked_rows[1000], -1);
    }

    void direct_cut_of_a_marked_range_matches_the_cli() {
        const std::string source = fixture("h264_aac.mp4");
        const std::string out = env->new_folder("out ç");
        // Added as a user adds it: the file dialog answers with the fixture.
        desktop().open_file_answers = {{source}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD))->click();
        QCOMPARE(window->cut_source_path, source);
        load_cut(source, "00:00:02.000", "00:00:05.000");
        convert(choose(out));
        const std::string written = out + "/h264_aac.mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "jqcg")});
        QCOMPARE(desktop().shell_requests, std::vector<std::string>{out});
        QCOMPARE(job().file_status[0].load(), FILE_DONE);
        QVERIFY(!launcher().progress_dialog->isVisible());
        const double length = duration_of(written);
        QVERIFY2(length >= 2.9 && length < 4.1, qPrintable(QString::number(length)));
        // The same cut by velmora-cli gives the same packets.
        const std::string cli_out = env->new_folder("cli");
        const CommandResult cli = run_command({cli_path(), "cut", source, "--start", "00:00:02.000",
                                               "--end", "00:00:05.000", "--out-dir", cli_out});
        QCOMPARE(cli.exit_code, 0);
        QCOMPARE(packet_pts(written, "v:0"), packet_pts(cli_out + "/h264_aac.mp4", "v:0"));
        QCOMPARE(packet_pts(written, "a:0"), packet_pts(cli_out + "/h264_aac.mp4", "a:0"));
    }

    void reencoded_cut_writes_the_chosen_profile_like_the_cli() {
        const std::string source = fixture("mpeg4_mp3.avi");
        const std::string out = env->new_folder("out");
        load_cut(source, "00:00:01.000", "00:00:03.000");
        convert(choose(out, true, 1, "640*480", "piece"));
        const std::string written = out + "/piece.mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "jqcg")});
        const nlohmann::json info = ffprobe(written);
        QCOMPARE(q((*stream_of(info, "video"))["codec_name"]), QString("h264"));
        QCOMPARE((*stream_of(info, "video"))["width"].get<int>(), 640);
        QCOMPARE(q((*stream_of(info, "audio"))["codec_name"]), QString("aac"));
        const double length = duration_of(written);
        QVERIFY2(std::abs(length - 2.0) < 0.15, qPrintable(QString::number(length)));
        const std::string cli_out = env->new_folder("cli");
        const CommandResult cli =
            run_command({cli_path(), "cut", source, "--start", "00:00:01.000", "--end",
                         "00:00:03.000", "--out-dir", cli_out, "--name", "piece", "--reencode",
                         "--preset", "1", "--size", "640*480"});
        QCOMPARE(cli.exit_code, 0);
        QCOMPARE(packet_pts(written, "v:0"), packet_pts(cli_out + "/piece.mp4", "v:0"));
        QCOMPARE(packet_pts(written, "a:0"), packet_pts(cli_out + "/piece.mp4", "a:0"));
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
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "jqcg")});
    }

    void direct_merge_of_compatible_files() {
        const std::string out = env->new_folder("out");
        qobject_cast<QTabBar*>(window->control(IDC_MODE_TAB))->setCurrentIndex(1);
        desktop().open_file_answers = {
            {fixture("h264_aac.mp4"), fixture("copy_h264_aac_next.mp4")}};
        qobject_cast<QAbstractButton*>(window->control(IDC_ADD_FILE))->click();
        QCOMPARE(list()->rowCount(), 2);
        merge(choose(out));
        const std::string written = out + "/" + key_text("JIEMIAN", "hbhwj") + ".mp4";
        expect_clean(written);
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "hbcg")});
        QCOMPARE(desktop().shell_requests, std::vector<std::string>{out});
        QVERIFY2(std::abs(duration_of(written) - 30.0) < 0.2,
                 qPrintable(QString::number(duration_of(written))));
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(status_text(row), q(key_text("TISHI", "wc")));
            QCOMPARE(list()->row_state_image(row), STATE_UNCHECKED);
        }
        QCOMPARE(launcher().files_done, 2);
        QCOMPARE(job().merge_total_s, 30);
    }

    // Equal list texts are not enough (4:4:4 against 4:2:0 pictures); unequal texts
    // (the extension compared case-sensitively) are refused before any file is read.
    void direct_merge_of_incompatible_files_is_refused_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("format_text");
        QTest::newRow("pixel format apart") << "copy_h264_444.mp4"
                                            << "mp4";
        QTest::newRow("extension case apart") << "copy_h264_aac_next.mp4"
                                              << "MP4";
    }
    void direct_merge_of_incompatible_files_is_refused() {
        QFETCH(QString, second);
        QFETCH(QString, format_text);
        const std::string out = env->new_folder("out");
        add_list_row(list(), fixture("h264_aac.mp4"));
        add_list_row(list(), fixture(second.toStdString()));
        list()->item(1, 1)->setText(format_text);
        merge(choose(out));
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "bnzjhb")});
        QVERIFY(fs::is_empty(out));
        QVERIFY(!launcher().progress_dialog->isVisible());
        // The indirect merge of the same files goes ahead.
        desktop().message_boxes.clear();
        merge(choose(out, true));
        expect_clean(out + "/" + key_text("JIEMIAN", "hbhwj") + ".mp4");
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "hbcg")});
    }

    void reencoded_merge_with_an_unreadable_middle_file_reports_the_failure() {
        const std::string out = env->new_folder("out");
        add_list_row(list(), fixture("tc_part_a.mp4"));
        add_text_row(list(), fixture("text.txt"), "txt", "00:00:01.600", "0*0");
        add_list_row(list(), fixture("tc_part_c.avi"));
        for (int row = 0; row < 3; ++row) list()->item(row, 2)->setText("00:00:01.600");
        merge(choose(out, true, 2, "", "three"));
        QCOMPARE(job().file_status[0].load(), FILE_DONE);
        QCOMPARE(job().file_status[1].load(), FILE_FAILED);
        QCOMPARE(job().file_status[2].load(), FILE_DONE);
        QCOMPARE(status_text(0), q(key_text("TISHI", "wc")));
        QCOMPARE(status_text(1), q(key_text("TISHI", "sb")));
        QCOMPARE(status_text(2), q(key_text("TISHI", "wc")));
        QCOMPARE(list()->row_state_image(0), STATE_UNCHECKED);
        QCOMPARE(list()->row_state_image(1), STATE_CHECKED);
        QCOMPARE(list()->row_state_image(2), STATE_UNCHECKED);
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "hbsb")});
        QCOMPARE(desktop().shell_requests,
                 std::vector<std::string>{key_text("APPLICATION", "url")});
        // 1.6 s three times, the fraction dropped after each file.
        QCOMPARE(job().merge_total_s, 3);
        const std::string written = out + "/three.avi";
        expect_clean(written);
        const nlohmann::json info = ffprobe(written);
        QCOMPARE(q((*stream_of(info, "video"))["codec_name"]), QString("mpeg4"));
        QCOMPARE(q((*stream_of(info, "audio"))["codec_name"]), QString("mp3"));
        const double length = duration_of(written);
        QVERIFY2(length > 3.7 && length < 4.4, qPrintable(QString::number(length)));
    }

    void progress_lines_and_a_stop_during_a_cut() {
        const std::string out = env->new_folder("out");
        const std::string source = fixture("copy_stream.mkv");
        load_cut(source, "00:00:00.000", "00:00:20.000");
        QString file_line, count_line;
        int file_bar = -1, count_bar = -1;
        when_shown<CAVConvertDlg>([&](CAVConvertDlg* d) {
            QCOMPARE(d->windowTitle(), q(key_text("APPLICATION", "name")));
            QCOMPARE(d->stop_button->text(), q(key_text("JIEMIAN", "tz")));
            // Escape and Enter do nothing.
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::keyClick(d->stop_button, Qt::Key_Return);
            QVERIFY(d->isVisible());
            auto* wait = new QTimer(d);
            QObject::connect(wait, &QTimer::timeout, d, [&, d, wait] {
                if (job().percent < 1 || d->file_bar->value() < 1) return;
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
        QVERIFY(!launcher().progress_dialog->isVisible());
        QVERIFY(desktop().message_boxes.empty());
        QVERIFY(desktop().shell_requests.empty());
        const QRegularExpression line("^" + QRegularExpression::escape(q(source)) + "   (\\d+)% " +
                                      QRegularExpression::escape(q(key_text("TISHI", "wjwc"))) +
                                      "$");
        QVERIFY2(line.match(file_line).hasMatch(), qPrintable(file_line));
        QCOMPARE(count_line,
                 q("0 " + key_text("TISHI", "wjwczg") + " 1 " + key_text("TISHI", "wj1")));
        QCOMPARE(count_bar, 0);
        QVERIFY(file_bar >= 1 && file_bar < 100);
        // The stopped cut's output is finished with what was written.
        QCOMPARE(job().file_status[0].load(), FILE_PENDING);
        const std::string written = out + "/stopped.mp4";
        expect_clean(written);
        const double length = duration_of(written);
        QVERIFY2(length > 0.0 && length < 19.0, qPrintable(QString::number(length)));
        // A new launch after the stop works as ever.
        load_cut(fixture("h264_aac.mp4"), "00:00:00.000", "00:00:01.000");
        convert(choose(out));
        expect_clean(out + "/h264_aac.mp4");
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "jqcg")});
    }

    void a_failed_cut_opens_the_help_address() {
        const std::string out = env->new_folder("out");
        load_cut(fixture("text.txt"), "00:00:00.000", "00:00:01.000");
        convert(choose(out));
        QCOMPARE(desktop().message_boxes, std::vector<std::string>{key_text("TISHI", "jqsb")});
        QCOMPARE(desktop().shell_requests,
                 std::vector<std::string>{key_text("APPLICATION", "url")});
    }

    void a_cancelled_dialog_starts_nothing() {
        load_cut(fixture("h264_aac.mp4"), "00:00:00.000", "00:00:01.000");
        when_shown<CFileInfomation>([](CFileInfomation* d) { d->reject(); });
        qobject_cast<QAbstractButton*>(window->control(IDC_CONVERT))->click();
        QVERIFY(!window->job_thread.joinable());
        QCOMPARE(job().percent.load(), -1);
        QVERIFY(desktop().message_boxes.empty());
    }
};

QTEST_MAIN(JobLaunchTests)
#include "job_launch_tests.moc"
