// Adding files to the main window in both modes, the rows they make, rejections,
// deleting rows and dropping files, all with real media through the test platform.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "app/file_list.h"
#include "jobs/file_rows.h"
#include "tests/ui/ui_support.h"

namespace {

// The status text a freshly added row shows in its last column.
const QString READY = TEXT_READY;

// The message-box text expected for a rejected file: the two fixed texts around the bare file
// name, with a space before the second.
QString rejection(const std::string& name) {
    return QString("%1%2 %3").arg(TEXT_CANNOT_READ, QString::fromStdString(name), TEXT_NOT_VIDEO);
}

// Converts the texts the test desktop recorded for each message box, so they can be compared with
// QStringList literals.
QStringList recorded_boxes(const WindowUnderTest& w) {
    QStringList boxes;
    for (const std::string& b : w.desktop->message_boxes) {
        boxes << QString::fromStdString(b);
    }
    return boxes;
}

// Simulates a drag and drop at the target's centre: enter first, then drop. Both events must be
// accepted. A failed QVERIFY only returns from this helper, and the calling test goes on.
void drop_files(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& p : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(p));
    }
    data.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

}  // namespace

// Each private slot is one test. A slot ending in _data supplies rows to the slot of the same
// name, which reads them with QFETCH.
class FileListTests : public QObject {
    Q_OBJECT

private slots:
    void every_add_button_asks_with_the_media_filter_first() {
        // A fresh window for each button, so each one must open the dialog with the same two
        // filters and record exactly one request.
        for (int button : {IDC_ADD, IDC_OPEN_FILE, IDC_ADD_FILE}) {
            WindowUnderTest w;
            w.click(button);  // no answer: the dialog is cancelled
            QCOMPARE(w.desktop->open_file_filters.size(), std::size_t(1));
            const std::vector<FileFilter>& filters = w.desktop->open_file_filters[0];
            QCOMPARE(filters.size(), std::size_t(2));
            QCOMPARE(filters[0].name, std::string(TEXT_MEDIA_FILES));
            // Only the start and end of the long pattern list are pinned, so patterns in between
            // can change without breaking this test.
            QVERIFY(filters[0].patterns.starts_with("*.rm;*.rmvb;*.flv;"));
            QVERIFY(filters[0].patterns.ends_with(";*.asf;*.wmv;*.wm"));
            QCOMPARE(filters[1].name, std::string(TEXT_ALL_FILES));
            QCOMPARE(filters[1].patterns, std::string("*.*"));
            // Cancelled: nothing made, nothing changed.
            QCOMPARE(w.list()->rowCount(), 0);
            QVERIFY(w.window->cut_source_path.empty());
            QCOMPARE(w.window->pictures_requested(), quint64(0));
        }
    }

    // An add that picks no files must leave the loaded file, its times, its picture requests and
    // the shown picture exactly as they were.
    void cancel_keeps_the_loaded_file() {
        WindowUnderTest w;
        w.add({fixture("filelist_8fps.mp4")});
        // The picture and the request count are captured first, so any redraw or new request after
        // the empty add shows up.
        const QImage picture = shown(w.frame());
        const quint64 requests = w.window->pictures_requested();
        w.add({});
        QCOMPARE(w.window->cut_source_path, fixture("filelist_8fps.mp4"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:02.000"));
        QCOMPARE(w.window->pictures_requested(), requests);
        QCOMPARE(shown(w.frame()), picture);
    }

    // In merge mode (tab 1), adding stops at random.bin. The two files after it never become rows,
    // and only one rejection box appears.
    void merge_mode_stops_at_the_first_unreadable_file() {
        WindowUnderTest w;
        w.select_tab(1);
        w.add({fixture("h264_aac.mp4"), fixture("filelist_8fps.mp4"), fixture("random.bin"),
               fixture("filelist_ntsc.mp4"), fixture("mpeg4_mp3.avi")},
              IDC_ADD_FILE);
        QCOMPARE(w.list()->rowCount(), 2);
        QCOMPARE(w.list()->item(0, 0)->text().toStdString(), fixture("h264_aac.mp4"));
        QCOMPARE(w.list()->item(1, 0)->text().toStdString(), fixture("filelist_8fps.mp4"));
        QCOMPARE(recorded_boxes(w), QStringList{rejection("random.bin")});
        // Merge mode never touches the cut source or the preview.
        QVERIFY(w.window->cut_source_path.empty());
        QCOMPARE(w.window->pictures_requested(), quint64(0));
        QVERIFY(!w.slider()->isEnabled());
    }

    void rejections_name_the_file() {
        // No container, no duration, a video codec nothing decodes, an empty file.
        for (const char* name : {"text.txt", "no_duration.mkv", "unknown_codec.avi", "empty.mp4"}) {
            WindowUnderTest w;
            w.select_tab(1);
            w.add({fixture(name)}, IDC_ADD_FILE);
            QCOMPARE(w.list()->rowCount(), 0);
            QCOMPARE(recorded_boxes(w), QStringList{rejection(name)});
        }
    }

    // Each row gives a fixture and the expected extension, duration, size and rate columns. The
    // rate is padded to five characters before "fps", as in " 8.00fps".
    void row_texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("25/1") << "h264_aac.mp4"
                              << QStringList{"mp4", "00:00:24.000", "320*240", "25.00fps"};
        QTest::newRow("8/1 padded")
            << "filelist_8fps.mp4" << QStringList{"mp4", "00:00:02.000", "64*48", " 8.00fps"};
        QTest::newRow("30000/1001")
            << "filelist_ntsc.mp4" << QStringList{"mp4", "00:00:02.002", "64*48", "29.97fps"};
        QTest::newRow("90.5 s") << "filelist_90s.mp4"
                                << QStringList{"mp4", "00:01:30.500", "32*24", " 2.00fps"};
        QTest::newRow("avi") << "mpeg4_mp3.avi"
                             << QStringList{"avi", "00:00:06.040", "320*240", "25.00fps"};
    }

    void row_texts() {
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        WindowUnderTest w;
        w.select_tab(1);
        const std::string path = fixture(name.toStdString());
        w.add({path}, IDC_ADD_FILE);
        QCOMPARE(w.list()->rowCount(), 1);
        // A whole row reads: the path first, the four fact columns, then the status.
        QCOMPARE(w.row(0), QStringList{QString::fromStdString(path)} + texts + QStringList{READY});
        QCOMPARE(w.list()->row_state_image(0), STATE_CHECKED);
        // The row keeps the file it stands for and what was read from it.
        const std::optional<FileRow> data = file_row(w.list(), 0);
        QVERIFY(data.has_value());
        QCOMPARE(data->path, path);
        QCOMPARE(data->facts.path, path);
        QCOMPARE(data->status, RowStatus::READY);
        // Rebuilding the duration text from the stored microseconds must match the column, so the
        // column comes from the row's own facts.
        QCOMPARE(QString::fromStdString(duration_column_text(data->facts.duration_us)), texts[1]);
    }

    // Each row tells its own file's facts: a sound file has no picture size or rate,
    // whatever was added before it.
    void audio_only_rows_show_no_picture_facts() {
        WindowUnderTest w;
        w.select_tab(1);
        w.add({fixture("audio_only.mp3"), fixture("h264_aac.mp4"), fixture("audio_only.mp3")},
              IDC_ADD_FILE);
        QCOMPARE(w.list()->rowCount(), 3);
        // mid(1, 4) skips the path and status columns. The later mp3 row must not inherit the
        // 320*240 and 25.00fps of the row before it.
        QCOMPARE(w.row(0).mid(1, 4), (QStringList{"mp3", "00:00:06.034", "0*0", "0.00fps"}));
        QCOMPARE(w.row(1).mid(1, 4), (QStringList{"mp4", "00:00:24.000", "320*240", "25.00fps"}));
        QCOMPARE(w.row(2).mid(1, 4), (QStringList{"mp3", "00:00:06.034", "0*0", "0.00fps"}));
        QVERIFY(!file_row(w.list(), 2)->facts.has_video());
        QVERIFY(file_row(w.list(), 1)->facts.has_video());
    }

    // Rows added while row 0 is selected still go to the end, a file already listed is added
    // again, and adding clears the selection.
    void rows_follow_the_rows_present_and_the_same_file_twice() {
        WindowUnderTest w;
        w.select_tab(1);
        w.add({fixture("h264_aac.mp4"), fixture("filelist_8fps.mp4")}, IDC_ADD_FILE);
        w.list()->selectRow(0);
        w.add({fixture("filelist_ntsc.mp4"), fixture("h264_aac.mp4")}, IDC_ADD_FILE);
        QStringList names;
        for (int r = 0; r < w.list()->rowCount(); ++r) {
            names << QFileInfo(w.list()->item(r, 0)->text()).fileName();
        }
        QCOMPARE(names, (QStringList{"h264_aac.mp4", "filelist_8fps.mp4", "filelist_ntsc.mp4",
                                     "h264_aac.mp4"}));
        QVERIFY(!w.list()->selectionModel()->isRowSelected(0, {}));
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(w.list()->row_state_image(r), STATE_CHECKED);
        }
    }

    void doubled_separators_and_network_paths() {
        WindowUnderTest w;
        w.select_tab(1);
        // The fixture folder itself, so a doubled separator can be placed before the file name.
        const std::string folder = std::string(VELMORA_FIXTURE_DIR);
        // Linux reads a leading double separator as the root, so this opens.
        const std::string network = "/" + fixture("filelist_8fps.mp4");
        // The doubled separator after the folder is collapsed in the path column. The path that
        // starts with "//" is kept exactly as given.
        w.add({folder + "//filelist_ntsc.mp4", network}, IDC_ADD_FILE);
        QCOMPARE(w.list()->item(0, 0)->text().toStdString(), fixture("filelist_ntsc.mp4"));
        QCOMPARE(w.list()->item(1, 0)->text().toStdString(), network);
    }

    // The folder name has a dot and the file name has none. The extension column takes the text
    // after the last dot in the whole path, here "films/movie".
    void extension_of_a_name_without_a_dot() {
        WindowUnderTest w;
        const std::filesystem::path folder = w.dir.filePath("my.films").toStdString();
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(fixture("filelist_8fps.mp4"), folder / "movie");
        w.select_tab(1);
        w.add({(folder / "movie").string()}, IDC_ADD_FILE);
        QCOMPARE(w.list()->item(0, 1)->text(), QString("films/movie"));
    }

    // In cut mode (tab 0), Add is hidden, and adding two files leaves only the last one as the
    // source, with nothing put in the list.
    void cut_mode_takes_the_last_of_two_files() {
        WindowUnderTest w;
        QVERIFY(w.control<QPushButton>(IDC_ADD)->isHidden());
        w.add({fixture("filelist_90s.mp4"), fixture("numbered.mp4")});
        QCOMPARE(w.window->cut_source_path, fixture("numbered.mp4"));
        // numbered.mp4 lasts 12 s (its recipe; ffprobe's format duration 12.000000).
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:12.000"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:12.000"));
        // The picture shown, the first, is a key picture and the label says so.
        QCOMPARE(w.text(IDC_TIME_LABEL),
                 QString("00:00:00.000 / 00:00:12.000  ") + TEXT_KEY_PICTURE);
        QCOMPARE(w.list()->rowCount(), 0);
        // Add stays hidden once a file is loaded, also after a trip to merge mode.
        w.select_tab(1);
        w.select_tab(0);
        QVERIFY(w.control<QPushButton>(IDC_ADD)->isHidden());

        // One picture drawn, the start of the file kept: the key picture at 0 s of
        // numbered.mp4 carries the number 0; a picture of the first file reads as none.
        QCOMPARE(w.frame()->draws(), 1);
        // The shown picture decodes to 0, the number of numbered.mp4's first picture, which proves
        // the second file replaced the first.
        QCOMPARE(picture_number(shown(w.frame())), 0);
    }

    // The second add loads filelist_8fps.mp4 as the source and then stops at text.txt, so
    // filelist_ntsc.mp4 is never read. The end time and label still show the first file's 90.5 s.
    void cut_mode_rejection_leaves_the_preview_as_it_was() {
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        w.add({fixture("filelist_8fps.mp4"), fixture("text.txt"), fixture("filelist_ntsc.mp4")});
        QCOMPARE(recorded_boxes(w), QStringList{rejection("text.txt")});
        QCOMPARE(w.window->cut_source_path, fixture("filelist_8fps.mp4"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:01:30.500"));
        QCOMPARE(w.text(IDC_TIME_LABEL),
                 QString("00:00:00.000 / 00:01:30.500  ") + TEXT_KEY_PICTURE);

        // The first file rejected: no cut source at all.
        w.add({fixture("text.txt")});
        QVERIFY(w.window->cut_source_path.empty());
    }

    void a_tab_change_between_files_decides_where_later_files_go() {
        WindowUnderTest w;
        // Dispatched by the adding loop before the first file.
        QMetaObject::invokeMethod(
            w.window.get(), [&w] { w.select_tab(1); }, Qt::QueuedConnection);
        w.add({fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")});
        QCOMPARE(w.list()->rowCount(), 2);
        // The run began in cut mode: the source was emptied, and with no source left there
        // is nothing to preview.
        QVERIFY(w.window->cut_source_path.empty());
        QCOMPARE(w.window->pictures_requested(), quint64(0));
        QVERIFY(!w.slider()->isEnabled());
    }

    // The queued close arrives during the run. Both rows are still added, and the window is hidden
    // only afterwards.
    void a_close_during_adding_waits_for_the_run() {
        WindowUnderTest w;
        w.select_tab(1);
        QMetaObject::invokeMethod(
            w.window.get(), [&w] { w.window->close(); }, Qt::QueuedConnection);
        w.add({fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")}, IDC_ADD_FILE);
        QCOMPARE(w.list()->rowCount(), 2);
        QVERIFY(!w.window->isVisible());
    }

    // The queued second click arrives while the first run is adding. Only one dialog is opened, so
    // the second prepared answer is never used.
    void an_add_clicked_during_adding_starts_no_second_run() {
        WindowUnderTest w;
        w.select_tab(1);
        w.desktop->open_file_answers.push_back(
            {fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")});
        w.desktop->open_file_answers.push_back({fixture("h264_aac.mp4")});
        QMetaObject::invokeMethod(
            w.window.get(), [&w] { w.click(IDC_ADD_FILE); }, Qt::QueuedConnection);
        w.click(IDC_ADD_FILE);
        QCOMPARE(w.list()->rowCount(), 2);
        QCOMPARE(w.desktop->open_file_filters.size(), std::size_t(1));
        QCOMPARE(w.desktop->open_file_answers.size(), std::size_t(1));
    }

    void selecting_or_checking_a_row_starts_no_preview() {
        WindowUnderTest w;
        w.select_tab(1);
        w.add({fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")}, IDC_ADD_FILE);
        w.list()->selectRow(1);
        w.list()->set_row_state_image(0, STATE_UNCHECKED);
        // Lets queued selection and check-state signals run before nothing drawn and nothing
        // requested are checked.
        QApplication::processEvents();
        QCOMPARE(w.frame()->draws(), 0);
        QCOMPARE(w.window->pictures_requested(), quint64(0));
    }

    void delete_rows_of_added_files() {
        WindowUnderTest w;
        w.select_tab(1);
        w.add({fixture("h264_aac.mp4"), fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")},
              IDC_ADD_FILE);
        w.click(IDC_DELETE);  // nothing selected
        QCOMPARE(w.list()->rowCount(), 3);
        w.list()->selectRow(2);
        // Deleting the last of three rows moves the selection to the new last row, index 1. The
        // Delete key below then removes that row.
        w.click(IDC_DELETE);  // the last row: the new last one takes the selection
        QCOMPARE(w.list()->rowCount(), 2);
        QVERIFY(w.list()->selectionModel()->isRowSelected(1, {}));
        // The Delete key works in cut mode too, whatever has the focus.
        w.select_tab(0);
        w.control<QLineEdit>(IDC_START_TIME)->setFocus();
        QTest::keyClick(w.control<QLineEdit>(IDC_START_TIME), Qt::Key_Delete);
        QCOMPARE(w.list()->rowCount(), 1);
        QCOMPARE(QFileInfo(w.list()->item(0, 0)->text()).fileName(), QString("h264_aac.mp4"));
        // The key removed a row instead of editing the focused field, whose text is unchanged.
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        // The row's data went with it: the remaining row stands for its own file.
        QCOMPARE(file_row(w.list(), 0)->path, fixture("h264_aac.mp4"));
        // 24 s of h264_aac.mp4 is 24000000 µs. This shows the remaining row kept its own data and
        // not the data of a deleted row.
        QCOMPARE(file_row(w.list(), 0)->facts.duration_us, int64_t(24000000));
        w.select_tab(1);
        w.list()->selectRow(0);
        w.click(IDC_DELETE);
        QCOMPARE(w.list()->rowCount(), 0);
        QVERIFY(w.window->cut_source_path.empty());
    }

    // Dropping onto the list in merge mode adds rows without opening a dialog. Dropping onto an
    // edit in cut mode loads the source and leaves the list's two rows alone.
    void dropped_files_are_added_in_the_selected_mode() {
        WindowUnderTest w;
        w.select_tab(1);
        drop_files(w.list()->viewport(),
                   {fixture("filelist_8fps.mp4"), fixture("filelist_ntsc.mp4")});
        QCOMPARE(w.list()->rowCount(), 2);
        QCOMPARE(w.row(1).mid(1), (QStringList{"mp4", "00:00:02.002", "64*48", "29.97fps", READY}));
        QVERIFY(w.desktop->open_file_filters.empty());

        w.select_tab(0);
        // Onto the edit: the files are added, not typed into it.
        drop_files(w.control<QLineEdit>(IDC_END_TIME), {fixture("filelist_90s.mp4")});
        QCOMPARE(w.window->cut_source_path, fixture("filelist_90s.mp4"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:01:30.500"));
        QVERIFY(w.slider()->isEnabled());
        QCOMPARE(w.list()->rowCount(), 2);
    }

    void dropped_unreadable_file_is_rejected() {
        WindowUnderTest w;
        w.select_tab(1);
        // Dropping onto the window itself runs the same checks as adding, so the unreadable file
        // gets the usual box and no row.
        drop_files(w.window.get(), {fixture("random.bin")});
        QCOMPARE(w.list()->rowCount(), 0);
        QCOMPARE(recorded_boxes(w), QStringList{rejection("random.bin")});
    }

    // Repair collapses one doubled separator; "///" becomes "//". A path that starts with "//" is
    // left whole, inner pair included. The name is the text after the last separator, and the
    // extension is the text after the last dot anywhere, or the whole path when there is no dot.
    void rules_of_the_row_texts_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("repaired");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "/v/clip.avi"
                               << "/v/clip.avi"
                               << "clip.avi"
                               << "avi";
        QTest::newRow("doubled") << "/v//clip.avi"
                                 << "/v/clip.avi"
                                 << "clip.avi"
                                 << "avi";
        QTest::newRow("three in a row") << "/v///clip.avi"
                                        << "/v//clip.avi"
                                        << "clip.avi"
                                        << "avi";
        QTest::newRow("network") << "//srv/v//a.mp4"
                                 << "//srv/v//a.mp4"
                                 << "a.mp4"
                                 << "mp4";
        QTest::newRow("no separator") << "clip.mkv"
                                      << "clip.mkv"
                                      << "clip.mkv"
                                      << "mkv";
        QTest::newRow("no dot") << "/my.films/movie"
                                << "/my.films/movie"
                                << "movie"
                                << "films/movie";
        QTest::newRow("no dot at all") << "/v/movie"
                                       << "/v/movie"
                                       << "movie"
                                       << "/v/movie";
    }

    // Each row runs the same input through all three functions, so one row pins repair, name and
    // extension together.
    void rules_of_the_row_texts() {
        QFETCH(QString, in);
        QFETCH(QString, repaired);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(QString::fromStdString(repair_separators(in.toStdString())), repaired);
        QCOMPARE(QString::fromStdString(file_name_of(in.toStdString())), name);
        QCOMPARE(QString::fromStdString(file_extension_text(in.toStdString())), extension);
    }

    // The rate is numerator/denominator with two decimals, padded to five characters, and 120.00
    // runs past that width. A zero denominator gives "0.00fps" without padding, while 0/1 is
    // padded.
    void rate_and_size_texts() {
        QCOMPARE(rate_column_text(25, 1), std::string("25.00fps"));
        QCOMPARE(rate_column_text(8, 1), std::string(" 8.00fps"));
        QCOMPARE(rate_column_text(30000, 1001), std::string("29.97fps"));
        QCOMPARE(rate_column_text(120, 1), std::string("120.00fps"));
        QCOMPARE(rate_column_text(25, 0), std::string("0.00fps"));
        QCOMPARE(rate_column_text(0, 0), std::string("0.00fps"));
        QCOMPARE(rate_column_text(0, 1), std::string(" 0.00fps"));
        QCOMPARE(duration_column_text(90500000), std::string("00:01:30.500"));
        // 999 µs shows as 00:00:00.000, so a part below a millisecond does not round up.
        QCOMPARE(duration_column_text(999), std::string("00:00:00.000"));
        QCOMPARE(size_column_text(0, 0), std::string("0*0"));
    }
};

// Builds main, which creates the application and runs every slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(FileListTests)
#include "file_list_tests.moc"
