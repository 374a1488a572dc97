// The main window driven through the test platform: texts from a language file,
// the two modes, tooltips, keys, the window drag and closing.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <fstream>

#include "app/app_paths.h"
#include "app/control_ids.h"
#include "app/localisation.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/test_platform.h"
#include "app/velmora_app.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"

namespace {

// Binary mode writes the bytes without newline translation; the stream is a temporary, so the file
// is closed by the end of the line.
void write_file(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// A language file whose every text names its own section and key.
std::string language_text(bool with_hints) {
    // std::map keeps the sections sorted by name, so the file's layout is the same on every run.
    std::map<std::string, std::string> sections;
    for (const TextKey& k : main_text_keys()) {
        if (!with_hints && std::string(k.section) == "HINT") {
            continue;
        }
        // Each value is "SECTION.key", which tr_key rebuilds for the comparisons.
        sections[k.section] += std::string(k.key) + "=" + k.section + "." + k.key + "\n";
    }
    std::string text;
    for (const auto& [section, lines] : sections) {
        text += "[" + section + "]\n" + lines;
    }
    return text;
}

QString tr_key(const char* section, const char* key) {
    return QString("%1.%2").arg(section, key);
}

// Controls visible in cut mode after a switch back from merge with no file;
// modes_show_their_controls removes IDC_ADD from this list when a file is loaded.
const QList<int> CUT_SHOWN = {1160, 1139, 1140, 1172, 1183, 1188, 1154, 1149, 1184,
                              1018, 1023, 1019, 1024, 1157, 1025, 1004, 1000};
// start_state expects ALL_IDS minus these to be visible in the first state.
const QList<int> START_HIDDEN = {1114, 1157, 1025, 1000, 1255, 1254, 1099};
const QList<int> MERGE_SHOWN = {1160, 1114, 1255, 1254, 1099};
// Every control id the window binds; visible_ids looks at only these.
const QList<int> ALL_IDS = {1160, 1139, 1114, 1140, 1172, 1183, 1188, 1154, 1149, 1184, 1018,
                            1023, 1019, 1024, 1157, 1025, 1004, 1000, 1255, 1254, 1099};

}  // namespace

class MainWindowTests : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Kept apart from the window so cleanup can destroy the window before unregistering and
    // destroying the platform it may use.
    std::unique_ptr<CTestPlatform> test_platform;
    std::unique_ptr<CMainWindow> window;

    QString path(const QString& name) const { return dir.filePath(name); }

    void make_window() {
        // A new window for each test, made inside the test, so a test can first rewrite or remove
        // the files init wrote.
        window = std::make_unique<CMainWindow>();
        window->move(100, 100);
        window->show();
        // Waits until the test platform exposes the window, so the mouse and key events the tests
        // send reach a window that is shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    template <class T>
    T* control(int id) const {
        // Null when the control with that id is not a T.
        return qobject_cast<T*>(window->control(id));
    }

    QSet<int> visible_ids() const {
        QSet<int> shown;
        for (int id : ALL_IDS) {
            // isVisibleTo asks whether the control shows whenever the window does, so mode
            // switches count even if the window is off screen.
            if (window->control(id)->isVisibleTo(window.get())) {
                shown.insert(id);
            }
        }
        return shown;
    }

    void select_tab(int tab) { control<QTabBar>(IDC_MODE_TAB)->setCurrentIndex(tab); }

    CCheckListCtrl* list() const { return control<CCheckListCtrl>(IDC_FILE_LIST); }

    void fill_list(int rows) {
        for (int row = 0; row < rows; ++row) {
            list()->insert_checked_row(row);
            list()->item(row, 0)->setText(QString("/videos/clip %1.mp4").arg(row));
        }
    }

    QStringList list_names() const {
        QStringList names;
        for (int row = 0; row < list()->rowCount(); ++row) {
            names << list()->item(row, 0)->text();
        }
        return names;
    }

    void select_row(int row) {
        // Clearing first leaves exactly one selected row, since selectRow alone may add to an
        // existing selection.
        list()->clearSelection();
        list()->selectRow(row);
    }

    QString tooltip_of(QWidget* widget) {
        // Any tooltip left from earlier is hidden first, so isVisible reflects only this help
        // event; a control without a hint shows none and yields an empty string.
        QToolTip::hideText();
        const QPoint at(widget->width() / 2, widget->height() / 2);
        // A tooltip help event at the widget's centre, with the matching global point, as the
        // platform would send on hover.
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

private slots:
    void init() {
        QVERIFY(dir.isValid());
        QDir().mkpath(path("languages"));
        // Registered before any window exists, and unregistered in cleanup only after the window
        // is gone.
        test_platform = std::make_unique<CTestPlatform>(path("velmora").toStdString());
        set_platform(test_platform.get());
        write_file(path(PORTABLE_MARKER), "");  // run as from the build folder
        // Points the settings at the language file written next, which holds every text including
        // the hints.
        write_file(path("setting.ini"), "[LANGUAGE]\nfile=korean.ini\n");
        write_file(path("languages/korean.ini"), language_text(true));
    }

    void cleanup() {
        window.reset();
        set_platform(nullptr);
        test_platform.reset();
        // Removes the folder's contents and makes it again, because the same QTemporaryDir serves
        // the next test's init.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void texts_come_from_the_language_file() {
        make_window();
        // The title is the name, a space and the version, each read as its own key.
        QCOMPARE(window->windowTitle(),
                 tr_key("APPLICATION", "name") + " " + tr_key("APPLICATION", "version"));
        QCOMPARE(control<QLabel>(IDC_START_LABEL)->text(), tr_key("JIEMIAN", "ksjq"));
        QCOMPARE(control<QLabel>(IDC_END_LABEL)->text(), tr_key("JIEMIAN", "jsjq"));
        QCOMPARE(control<QLabel>(IDC_LENGTH_LABEL)->text(), tr_key("JIEMIAN", "jqsj"));
        QCOMPARE(control<QTabBar>(IDC_MODE_TAB)->tabText(0), tr_key("JIEMIAN", "spjq"));
        QCOMPARE(control<QTabBar>(IDC_MODE_TAB)->tabText(1), tr_key("JIEMIAN", "sphb"));
        const char* headings[] = {"ywj", "spgs", "spcd", "spdx", "zl", "zt"};
        const int widths[] = {175, 60, 90, 70, 70, 40};
        QCOMPARE(list()->columnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(list()->horizontalHeaderItem(c)->text(), tr_key("JIEMIAN", headings[c]));
            if (c < 5) {
                QCOMPARE(list()->columnWidth(c), widths[c]);
            } else {
                QVERIFY(list()->columnWidth(c) >= widths[c]);  // the status fills the rest
            }
        }
        QCOMPARE(language_file, std::string("korean.ini"));
        // The texts are also reachable through the globals, including keys no control shows.
        QCOMPARE(main_texts.get("TISHI", "wj"), std::string("TISHI.wj"));
        QCOMPARE(main_texts.get("APPLICATION", "url"), std::string("APPLICATION.url"));
    }

    void without_setting_every_text_is_empty() {
        QFile::remove(path("setting.ini"));
        make_window();
        // Without setting.ini no language file is read, so name and version are empty and only the
        // joining space is left.
        QCOMPARE(window->windowTitle(), QString(" "));
        QCOMPARE(control<QLabel>(IDC_START_LABEL)->text(), QString());
        QCOMPARE(control<QTabBar>(IDC_MODE_TAB)->tabText(1), QString());
        QCOMPARE(tooltip_of(window->control(IDC_CONVERT)), QString());
        QVERIFY(main_texts.get("TISHI", "wj").empty());
        QVERIFY2(!QFile::exists(path("setting.ini")), "reading must not create setting.ini");
    }

    void title_with_an_empty_version_ends_in_a_space() {
        write_file(path("languages/korean.ini"), "[APPLICATION]\nname=Velmora\nversion=\n");
        make_window();
        // An empty version value still gets the space after the name.
        QCOMPARE(window->windowTitle(), QString("Velmora "));
    }

    // Where each control sits, at every size and in both modes, is tested in
    // tests/ui/layout_tests.cpp; here the window opens at its smallest size with every
    // control of the layout bound by its id.
    void window_opens_at_its_smallest_size_with_every_control() {
        make_window();
        QCOMPARE(window->size(), QSize(775, 567));
        // The opening size equals the minimum size.
        QCOMPARE(window->minimumSize(), QSize(775, 567));
        for (int id : ALL_IDS) {
            QVERIFY2(window->control(id), qPrintable(QString::number(id)));
            // Each control carries its id in the controlId property as well as being found by it.
            QCOMPARE(window->control(id)->property("controlId").toInt(), id);
        }
    }

    void start_state() {
        make_window();
        QSet<int> expected(ALL_IDS.begin(), ALL_IDS.end());
        for (int id : START_HIDDEN) {
            expected.remove(id);
        }
        QCOMPARE(visible_ids(), expected);
        QCOMPARE(control<QTabBar>(IDC_MODE_TAB)->currentIndex(), 0);
        // The slider stays disabled until a file is loaded, while Convert is usable from the
        // start.
        QVERIFY(!window->control(IDC_SLIDER)->isEnabled());
        QVERIFY(window->control(IDC_CONVERT)->isEnabled());
        QCOMPARE(control<QLineEdit>(IDC_START_TIME)->text(), QString("00:00:00.000"));
        QCOMPARE(control<QLineEdit>(IDC_END_TIME)->text(), QString("00:00:00.000"));
        QCOMPARE(control<CBitmapSlider>(IDC_SLIDER)->get_pos(), 0);
        QVERIFY(window->cut_source_path.empty());
        QVERIFY(!window->job_launcher->job_running());
        // No preview request is outstanding before any file is opened.
        QVERIFY(!window->preview_pending());
    }

    void modes_show_their_controls_data() {
        QTest::addColumn<QList<int>>("tabs");
        QTest::addColumn<bool>("file_loaded");
        QTest::addColumn<QList<int>>("shown");
        // With a file loaded, cut mode shows everything CUT_SHOWN has except the Add control.
        QList<int> cut_with_file = CUT_SHOWN;
        cut_with_file.removeAll(IDC_ADD);
        QTest::newRow("merge") << QList<int>{1} << false << MERGE_SHOWN;
        QTest::newRow("back to cut, no file") << QList<int>{1, 0} << false << CUT_SHOWN;
        QTest::newRow("back to cut, file loaded") << QList<int>{1, 0} << true << cut_with_file;
        QTest::newRow("merge, file loaded") << QList<int>{1} << true << MERGE_SHOWN;
    }
    void modes_show_their_controls() {
        QFETCH(QList<int>, tabs);
        QFETCH(bool, file_loaded);
        QFETCH(QList<int>, shown);
        make_window();
        if (file_loaded) {
            // Only the path is set to stand for a loaded file; the slider stays disabled either
            // way.
            window->cut_source_path = "/videos/clip.mp4";
        }
        // A field is filled before the tab switches, so the test can show that switching modes
        // leaves field contents alone.
        control<QLineEdit>(IDC_START_TIME)->setText("00:00:01.500");
        for (int tab : tabs) {
            select_tab(tab);
        }
        QCOMPARE(visible_ids(), QSet<int>(shown.begin(), shown.end()));
        // Only visibility changes.
        QCOMPARE(control<QLineEdit>(IDC_START_TIME)->text(), QString("00:00:01.500"));
        QVERIFY(!window->control(IDC_SLIDER)->isEnabled());
        QCOMPARE(window->cut_source_path.empty(), !file_loaded);
    }

    void tooltips_come_from_the_hint_texts_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // Several controls share a hint key: three use tjspwj, and 1023 and 1024 share zjsrsjd.
        const struct {
            int id;
            const char* key;
        } rows[] = {{1000, "tjspwj"},  {1183, "tjspwj"},  {1255, "tjspwj"},  {1004, "ksjq"},
                    {1023, "zjsrsjd"}, {1024, "zjsrsjd"}, {1099, "hbcygwj"}, {1140, "djsbzj"},
                    {1149, "szjsjqd"}, {1154, "szksjqd"}, {1188, "bf"},      {1254, "sc"}};
        for (const auto& r : rows) {
            QTest::newRow(qPrintable(QString::number(r.id))) << r.id << tr_key("HINT", r.key);
        }
        // These controls have no hint, so hovering them shows nothing.
        QTest::newRow("preview area: none") << 1139 << QString();
        QTest::newRow("mode tab: none") << 1160 << QString();
        QTest::newRow("start label: none") << 1018 << QString();
    }
    void tooltips_come_from_the_hint_texts() {
        QFETCH(int, id);
        QFETCH(QString, text);
        make_window();
        QCOMPARE(tooltip_of(window->control(id)), text);
    }

    void hovering_the_list_shows_no_tooltip() {
        make_window();
        select_tab(1);
        fill_list(2);
        // Both the list's viewport, where the rows are, and the list widget itself are checked.
        QCOMPARE(tooltip_of(list()->viewport()), QString());
        QCOMPARE(tooltip_of(list()), QString());
    }

    void language_without_hints_gives_empty_tooltips() {
        write_file(path("languages/korean.ini"), language_text(false));
        make_window();
        for (int id : {1000, 1004, 1099, 1140, 1254}) {
            QCOMPARE(tooltip_of(window->control(id)), QString());
        }
        // The other sections still load, so only the hints are missing.
        QCOMPARE(control<QLabel>(IDC_START_LABEL)->text(), tr_key("JIEMIAN", "ksjq"));
    }

    void enter_and_escape_change_nothing() {
        make_window();
        auto* edit = control<QLineEdit>(IDC_START_TIME);
        edit->setFocus();
        // Return, Enter and Escape are sent to the field, to a button and to the window itself;
        // none of them may close the window or change the text.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(edit, key);
            QTest::keyClick(window->control(IDC_CONVERT), key);
            QTest::keyClick(window.get(), key);
        }
        QVERIFY(window->isVisible());
        // result stays 0, the value it has when nothing has ended the dialog.
        QCOMPARE(window->result(), 0);
        QCOMPARE(edit->text(), QString("00:00:00.000"));
    }

    void delete_in_a_time_field_deletes_the_list_row() {
        make_window();
        fill_list(3);
        select_row(1);
        auto* edit = control<QLineEdit>(IDC_START_TIME);
        edit->setFocus();
        // With the cursor at the start, Delete handled by the edit would remove its first
        // character; the unchanged text shows the key went to the list instead.
        edit->setCursorPosition(0);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("00:00:00.000"));
        QCOMPARE(list_names(), (QStringList{"/videos/clip 0.mp4", "/videos/clip 2.mp4"}));
        // The row that moved into the deleted row's place (the former row 2) is selected.
        QVERIFY(list()->selectionModel()->isRowSelected(1, {}));
    }

    void delete_key_and_button_in_merge_mode() {
        make_window();
        select_tab(1);
        fill_list(3);
        select_row(0);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(list_names(), (QStringList{"/videos/clip 1.mp4", "/videos/clip 2.mp4"}));
        // The selection and the current row move to the row that took the deleted one's place.
        QVERIFY(list()->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(list()->currentRow(), 0);
        // The button's geometry centre is used as a point in the window's coordinates for the
        // click through the window handle.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          window->control(IDC_DELETE)->geometry().center());
        QCOMPARE(list_names(), (QStringList{"/videos/clip 2.mp4"}));
    }

    void delete_selected_file_cases() {
        make_window();
        fill_list(3);
        window->delete_selected_file();  // nothing selected
        QCOMPARE(list()->rowCount(), 3);
        select_row(2);
        window->delete_selected_file();  // the last row: the new last one is selected
        QCOMPARE(list()->rowCount(), 2);
        // Deleting the last row selects the row now at the end.
        QVERIFY(list()->selectionModel()->isRowSelected(1, {}));
        list()->clearSelection();
        list()->selectionModel()->select(list()->model()->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list()->selectionModel()->select(list()->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window->delete_selected_file();  // one row per call, the first selected
        QCOMPARE(list_names(), QStringList{"/videos/clip 1.mp4"});
        select_row(0);
        window->delete_selected_file();
        QCOMPARE(list()->rowCount(), 0);
        // Deleting from an empty list does nothing.
        window->delete_selected_file();
        QCOMPARE(list()->rowCount(), 0);
    }

    void delete_key_elsewhere_is_left_alone() {
        make_window();
        fill_list(1);
        select_row(0);
        // A line edit outside the main window: Delete there deletes a character as usual and
        // leaves the list alone.
        QLineEdit other;
        other.setText("abc");
        other.setCursorPosition(0);
        QTest::keyClick(&other, Qt::Key_Delete);
        QCOMPARE(other.text(), QString("bc"));
        QCOMPARE(list()->rowCount(), 1);
    }

    void dragging_the_background_moves_the_window() {
        make_window();
        const QPoint start = window->pos();
        QWindow* handle = window->windowHandle();
        const QPoint background(600, 15);  // right of the mode tab
        // No child is under this point, so the press reaches the window itself and starts the
        // drag.
        QVERIFY(window->childAt(background) == nullptr);
        QTest::mousePress(handle, Qt::LeftButton, {}, background);
        QTest::mouseMove(handle, background + QPoint(50, 30));
        // The window moved under the mouse: the same screen point is now `background`.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, background);
        // QTRY_COMPARE polls, since the test platform may apply the move after the release
        // returns.
        QTRY_COMPARE(window->pos(), start + QPoint(50, 30));
    }

    // Closing during a job is tested with a real job in tests/job_windows.
    void close_accepts_and_hides_the_window() {
        make_window();
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        // Closing accepts the dialog as well as hiding it.
        QCOMPARE(window->result(), int(QDialog::Accepted));
    }

    void application_runs_the_window_until_it_closes() {
        CVelmoraApp app;
        bool was_running = false;
        // The timer fires inside the event loop that init_instance runs, so it can see the window
        // up and then close it.
        QTimer::singleShot(200, [&] {
            was_running = app.main_window && app.main_window->isVisible();
            if (app.main_window) {
                app.main_window->close();
            }
        });
        // init_instance returns false only after the window has closed, and it clears main_window
        // afterwards.
        QCOMPARE(app.init_instance(), false);
        QVERIFY(was_running);
        QVERIFY(app.main_window == nullptr);
        // exit_instance returns 0 after a window that ran and closed normally.
        QCOMPARE(app.exit_instance(), 0);
    }
};

QTEST_MAIN(MainWindowTests)
#include "main_window_tests.moc"
