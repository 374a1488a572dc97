// The preview of cut mode and the cut range, driven through the slider, the keys and the
// buttons of the main window with real media. Pictures come from the grabber's thread and
// come back queued; each check of a picture waits for the newest one.
//
// numbered.mp4 (tests/fixtures/extra_identity.sh): 12 s, 25 pictures a second, picture n
// at n * 40 ms carrying its number; key pictures at 0, 1.48, 3.08, 4.52, 5.96, 7.40, 9.00
// and 10.44 s: pictures 0, 37, 77, 113, 149, 185, 225 and 261. The last is 299 (11.96 s).
#include <QtTest>

#include "controls/slider_messages.h"
#include "preview/time_text.h"
#include "tests/ui/ui_support.h"

namespace {

const std::vector<int> NUMBERED_KEYS_MS = {0, 1480, 3080, 4520, 5960, 7400, 9000, 10440};

int number_shown(const WindowUnderTest& w) {
    return picture_number(w.frame()->picture());
}

// The thumb moved as the slider's own keys move it: the window then asks for the exact
// picture of that position.
bool settle_at(const WindowUnderTest& w, int ms) {
    w.slider()->set_pos(ms);
    CSliderEvent released(MSG_SLIDER_RELEASED, IDC_SLIDER, ms);
    QCoreApplication::sendEvent(w.window.get(), &released);
    return w.wait_for_preview();
}

QString label_of(int ms, int dur_ms, bool key) {
    return QString::fromStdString(format_time_text(ms) + " / " + format_time_text(dur_ms)) +
           (key ? QString("  ") + TEXT_KEY_PICTURE : QString());
}

QString time_text(int ms) {
    return QString::fromStdString(format_time_text(ms));
}

// Time edits get the keyboard only in the active window.
void activate(const WindowUnderTest& w) {
    w.window->activateWindow();
    if (!QTest::qWaitForWindowActive(w.window.get())) qWarning("the window never became active");
}

}  // namespace

class PreviewTests : public QObject {
    Q_OBJECT

private slots:
    void loading_shows_the_first_picture_at_position_zero() {
        WindowUnderTest w;
        QVERIFY(!w.slider()->isEnabled());
        QCOMPARE(w.frame()->draws(), 0);
        w.add({fixture("numbered.mp4")});
        QVERIFY(w.slider()->isEnabled());
        // One slider position a millisecond: every picture has its own.
        QCOMPARE(w.slider()->get_min(), 0);
        QCOMPARE(w.slider()->get_max(), 12000);
        QCOMPARE(w.slider()->get_pos(), 0);
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QCOMPARE(w.slider()->get_range_end_mark(), 12000);
        QCOMPARE(number_shown(w), 0);
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(0, 12000, true));
        // In the picture's own shape (4:3), as large as the frame allows.
        const QSize given = w.frame()->picture().size();
        const QSize box = w.frame()->picture_pixels();
        QVERIFY2(std::abs(given.width() * 3 - given.height() * 4) <= 4,
                 qPrintable(QString("%1x%2").arg(given.width()).arg(given.height())));
        QVERIFY(given.width() == box.width() || given.height() == box.height());
        QVERIFY(given.width() <= box.width() && given.height() <= box.height());
        QCOMPARE(picture_number(shown(w.frame())), 0);
        // The picture goes from memory to the frame: no still file beside the program.
        QVERIFY(!QFile::exists(QString::fromStdString(w.still_path())));
    }

    // While the mouse drags, the key picture at or before the thumb shows at once and the
    // label says so; when the drag rests, the exact picture replaces it and the thumb goes
    // to that picture's time.
    void a_drag_shows_key_pictures_then_the_exact_picture_where_it_rests() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        const int draws = w.frame()->draws();
        const int y = w.slider()->height() / 2;
        const int x = w.slider()->pos_to_pixel(6500);
        QTest::mousePress(w.slider(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(w.slider(), QPoint(x + 2, y));
        const int dragged = w.slider()->get_pos();
        QVERIFY2(dragged > 6000 && dragged < 7000, qPrintable(QString::number(dragged)));
        QTRY_VERIFY(w.frame()->draws() > draws);
        QVERIFY(!w.window->shown_preview.exact);
        QCOMPARE(number_shown(w), 149);
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(5960, 12000, true));
        QCOMPARE(w.window->preview_pos_ms, 5960);
        QCOMPARE(w.slider()->get_pos(), dragged);

        // Resting, still held: the picture of the thumb's position.
        QTRY_VERIFY(w.window->shown_preview.exact);
        QVERIFY(w.wait_for_preview());
        const int exact = dragged / 40;
        QCOMPARE(number_shown(w), exact);
        QCOMPARE(w.slider()->get_pos(), exact * 40);
        QCOMPARE(w.window->preview_pos_ms, exact * 40);
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(exact * 40, 12000, false));
        QTest::mouseRelease(w.slider(), Qt::LeftButton, {}, QPoint(x + 2, y));
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), exact);
    }

    // Each key from a picture of numbered.mp4 (the slider has the keyboard).
    void keys_move_through_the_pictures_data() {
        QTest::addColumn<int>("from_ms");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("number");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Right") << 5000 << int(Qt::Key_Right) << none << 126;
        QTest::newRow("Left") << 5000 << int(Qt::Key_Left) << none << 124;
        QTest::newRow("Right onto a key picture") << 1440 << int(Qt::Key_Right) << none << 37;
        // Back across a key picture: the group before it is decoded.
        QTest::newRow("Left off a key picture") << 1480 << int(Qt::Key_Left) << none << 36;
        QTest::newRow("Shift+Right") << 5000 << int(Qt::Key_Right) << shift << 149;
        QTest::newRow("Shift+Left") << 5000 << int(Qt::Key_Left) << shift << 113;
        QTest::newRow("Shift+Left on a key picture") << 4520 << int(Qt::Key_Left) << shift << 77;
        QTest::newRow("Shift+Right on a key picture") << 4520 << int(Qt::Key_Right) << shift << 149;
        QTest::newRow("Home") << 5000 << int(Qt::Key_Home) << none << 0;
        QTest::newRow("End") << 5000 << int(Qt::Key_End) << none << 299;
        // A tenth of 12 s: 1.2 s on or back.
        QTest::newRow("PageDown") << 5000 << int(Qt::Key_PageDown) << none << 155;
        QTest::newRow("PageUp") << 5000 << int(Qt::Key_PageUp) << none << 95;
        QTest::newRow("PageUp near the start") << 400 << int(Qt::Key_PageUp) << none << 0;
        // At the ends the picture stays.
        QTest::newRow("Left at the start") << 0 << int(Qt::Key_Left) << none << 0;
        QTest::newRow("Shift+Left at the start") << 0 << int(Qt::Key_Left) << shift << 0;
        QTest::newRow("Right at the end") << 12000 << int(Qt::Key_Right) << none << 299;
        QTest::newRow("Shift+Right after the last key")
            << 10640 << int(Qt::Key_Right) << shift << 266;
    }
    void keys_move_through_the_pictures() {
        QFETCH(int, from_ms);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, number);
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QTRY_COMPARE(w.slider()->ticks(), NUMBERED_KEYS_MS);
        QVERIFY(settle_at(w, from_ms));
        QCOMPARE(number_shown(w), std::min(from_ms / 40, 299));
        w.slider()->setFocus();
        QTest::keyClick(w.slider(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), number);
        // The thumb, the label and the previewed position are the picture's time.
        QCOMPARE(w.slider()->get_pos(), number * 40);
        QCOMPARE(w.window->preview_pos_ms, number * 40);
        const bool key_picture =
            std::count(NUMBERED_KEYS_MS.begin(), NUMBERED_KEYS_MS.end(), number * 40) > 0;
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(number * 40, 12000, key_picture));
    }

    // Presses that come faster than pictures add up; a step while a drag shows a key
    // picture goes from the exact picture of the thumb.
    void quick_presses_add_up_and_steps_go_from_the_thumb() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QVERIFY(settle_at(w, 5000));
        w.slider()->setFocus();
        for (int i = 0; i < 3; ++i) QTest::keyClick(w.slider(), Qt::Key_Right);
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), 128);
        QTest::keyClick(w.slider(), Qt::Key_Left);
        QTest::keyClick(w.slider(), Qt::Key_Left);
        QTest::keyClick(w.slider(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), 149);

        const int y = w.slider()->height() / 2;
        const int x = w.slider()->pos_to_pixel(8300);
        QTest::mousePress(w.slider(), Qt::LeftButton, {}, QPoint(x, y));
        QCoreApplication::sendPostedEvents();  // the step the press posted
        const int dragged = w.slider()->get_pos();
        QTest::keyClick(w.slider(), Qt::Key_Right);
        QTest::mouseRelease(w.slider(), Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), dragged / 40 + 1);
        QCOMPARE(w.slider()->get_pos(), (dragged / 40 + 1) * 40);
    }

    // Keys typed into a time edit are the edit's: no picture moves, no mark is set.
    void keys_typed_into_a_time_edit_stay_there() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QVERIFY(settle_at(w, 5000));
        activate(w);
        const quint64 asked = w.window->pictures_requested();
        auto* edit = w.control<QLineEdit>(IDC_END_TIME);
        edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), edit);
        edit->setCursorPosition(0);
        for (Qt::Key key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home})
            QTest::keyClick(edit, key);
        QCOMPARE(edit->cursorPosition(), 0);
        // The edit holds twelve characters: typed over.
        edit->selectAll();
        QTest::keyClicks(edit, "io");
        QTest::qWait(50);
        QCOMPARE(edit->text(), QString("io"));
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_NONE);
        QCOMPARE(w.window->pictures_requested(), asked);
        QCOMPARE(number_shown(w), 125);
    }

    // Start Point and I take the time of the picture on screen; End Point and O end the
    // range just after it (its time plus its length), so it is the last picture kept.
    void start_and_end_points_take_the_picture_on_screen_data() {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("buttons") << false;
        QTest::newRow("I and O") << true;
    }
    void start_and_end_points_take_the_picture_on_screen() {
        QFETCH(bool, by_key);
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QVERIFY(settle_at(w, 5000));
        w.slider()->setFocus();
        const auto mark = [&](bool start) {
            if (by_key)
                QTest::keyClick(w.slider(), start ? Qt::Key_I : Qt::Key_O);
            else
                w.click(start ? IDC_START_POINT : IDC_END_POINT);
        };
        QTest::keyClick(w.slider(), Qt::Key_Right);
        QVERIFY(w.wait_for_preview());
        mark(true);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:05.040"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:12.000"));
        QCOMPARE(w.slider()->get_range_start_mark(), 5040);
        QCOMPARE(w.slider()->range_mark_mode, MARKS_START);

        QTest::keyClick(w.slider(), Qt::Key_PageDown);
        QVERIFY(w.wait_for_preview());
        QCOMPARE(number_shown(w), 156);
        mark(false);
        // Picture 156 at 6.24 s lasts until 6.28 s.
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:05.040"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:06.280"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:01.240"));
        QCOMPARE(w.slider()->get_range_end_mark(), 6280);
        QCOMPARE(w.slider()->range_mark_mode, MARKS_BOTH);

        // The last picture of the file ends the range at the file's end.
        QTest::keyClick(w.slider(), Qt::Key_End);
        QVERIFY(w.wait_for_preview());
        mark(false);
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:12.000"));

        // A picture before the start begins the range; the old start ends it.
        QTest::keyClick(w.slider(), Qt::Key_Home);
        QVERIFY(w.wait_for_preview());
        mark(false);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:05.040"));
    }

    void start_and_end_points_before_a_file_do_nothing() {
        WindowUnderTest w;
        w.click(IDC_START_POINT);
        w.click(IDC_END_POINT);
        w.window->setFocus();
        QTest::keyClick(w.window.get(), Qt::Key_I);
        QTest::keyClick(w.window.get(), Qt::Key_O);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:00.000"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_NONE);
        QVERIFY(w.desktop->message_boxes.empty());
    }

    // A typed time moves the marks and the preview once the edit is left or Enter is
    // pressed in it: the start shows its own picture, the end the last picture it keeps.
    void typed_times_move_the_marks_and_the_preview() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        activate(w);
        auto* start = w.control<QLineEdit>(IDC_START_TIME);
        auto* end = w.control<QLineEdit>(IDC_END_TIME);
        start->setFocus();
        start->selectAll();
        QTest::keyClicks(start, "00:00:03.500");
        QTest::keyClick(start, Qt::Key_Return);
        QVERIFY(w.wait_for_preview());
        QCOMPARE(start->text(), QString("00:00:03.500"));
        QCOMPARE(w.slider()->get_range_start_mark(), 3500);
        QCOMPARE(w.slider()->get_range_end_mark(), 12000);
        QCOMPARE(w.slider()->range_mark_mode, MARKS_BOTH);
        QCOMPARE(number_shown(w), 87);
        QCOMPARE(w.slider()->get_pos(), 3480);
        QVERIFY(w.window->isVisible());  // Enter closes nothing

        end->setFocus();
        end->selectAll();
        QTest::keyClicks(end, "00:00:08.000");
        w.slider()->setFocus();  // the edit is left
        QVERIFY(w.wait_for_preview());
        QCOMPARE(w.slider()->get_range_end_mark(), 8000);
        QCOMPARE(number_shown(w), 199);
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:04.500"));

        // Passing through an edit without typing moves nothing.
        const quint64 asked = w.window->pictures_requested();
        start->setFocus();
        w.slider()->setFocus();
        QTest::qWait(50);
        QCOMPARE(w.window->pictures_requested(), asked);
        QCOMPARE(number_shown(w), 199);
    }

    // Times typed into the edits of filelist_90s.mp4 (90.5 s), before the edit is left:
    // only the length follows. An empty cell leaves that edit as loading filled it.
    void typing_changes_the_length_at_once_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::newRow("end only") << "00:00:40.250"
                                  << ""
                                  << "00:00:40.250";
        QTest::newRow("start only") << ""
                                    << "00:00:10.000"
                                    << "00:01:20.500";
        QTest::newRow("start after the end") << "00:00:40.250"
                                             << "00:01:00.000"
                                             << "00:00:00.000";
        QTest::newRow("no digits read as 0") << "00:00:40.250"
                                             << "abc"
                                             << "00:00:40.250";
        // "5" alone reads as 5 s and 5 ms.
        QTest::newRow("a lone digit") << "00:00:40.250"
                                      << "5"
                                      << "00:00:35.245";
    }
    void typing_changes_the_length_at_once() {
        QFETCH(QString, end);
        QFETCH(QString, start);
        QFETCH(QString, length);
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        const int draws = w.frame()->draws();
        const quint64 requests = w.window->pictures_requested();
        const std::pair<int, QString> typed[] = {{IDC_END_TIME, end}, {IDC_START_TIME, start}};
        for (const auto& [id, text] : typed) {
            if (text.isEmpty()) continue;
            auto* edit = w.control<QLineEdit>(id);
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QCOMPARE(edit->text(), text);
        }
        QCOMPARE(w.text(IDC_LENGTH_TEXT), length);
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QCOMPARE(w.slider()->get_range_end_mark(), 90500);
        QCOMPARE(w.slider()->range_mark_mode, MARKS_NONE);
        QCOMPARE(w.window->pictures_requested(), requests);
        QCOMPARE(w.frame()->draws(), draws);
    }

    // A new file starts at its beginning: thumb, previewed position, picture, label, range
    // and key pictures are its own, so Start Point takes its first picture.
    void a_new_file_starts_at_its_beginning() {
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        QVERIFY(settle_at(w, 45250));
        QVERIFY(w.window->preview_pos_ms > 44000);
        w.click(IDC_START_POINT);
        QTRY_VERIFY(!w.slider()->ticks().empty());
        w.add({fixture("numbered.mp4")});
        QCOMPARE(w.slider()->get_pos(), 0);
        QCOMPARE(w.slider()->get_max(), 12000);
        QCOMPARE(w.window->preview_pos_ms, 0);
        QCOMPARE(number_shown(w), 0);
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(0, 12000, true));
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QTRY_COMPARE(w.slider()->ticks(), NUMBERED_KEYS_MS);
        w.click(IDC_START_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:12.000"));
    }

    // A sound-only file says so in the frame instead of keeping the earlier picture; its
    // positions are the slider's own.
    void a_sound_only_file_shows_the_no_picture_text() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QVERIFY(w.frame()->no_picture_text().isEmpty());
        w.add({fixture("audio_only.mp3")});
        QCOMPARE(w.window->cut_source_path, fixture("audio_only.mp3"));
        QCOMPARE(w.frame()->no_picture_text(), QString(TEXT_NO_PICTURE));
        QVERIFY(w.frame()->picture().isNull());
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:06.034"));
        QCOMPARE(w.slider()->get_max(), 6034);
        QVERIFY(w.slider()->ticks().empty());
        QVERIFY(settle_at(w, 3000));
        QCOMPARE(w.text(IDC_TIME_LABEL), label_of(3000, 6034, false));
        w.click(IDC_START_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:03.000"));
        // A picture file after it shows pictures again.
        w.add({fixture("numbered.mp4")});
        QVERIFY(w.frame()->no_picture_text().isEmpty());
        QCOMPARE(number_shown(w), 0);
    }

    // Key pictures are ticks on the slider, and beside the range the window says where a
    // copy would begin.
    void key_pictures_are_ticks_and_the_copy_start_is_told() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        QTRY_COMPARE(w.slider()->ticks(), NUMBERED_KEYS_MS);
        auto* note = w.window->findChild<QLabel*>("copy_note");
        QVERIFY(note);
        QCOMPARE(note->text(), QString(TEXT_COPY_AT_START));
        w.set_text(IDC_START_TIME, "00:00:05.500");
        QCOMPARE(note->text(), QString("Copy from 00:00:04.520, 0.98 s early"));
        w.set_text(IDC_START_TIME, "00:00:07.400");
        QCOMPARE(note->text(), QString(TEXT_COPY_AT_START));
        QVERIFY(note->isVisible());
    }

    // The frame keeps its picture in memory: a repaint draws it again, whatever lies in
    // the folder where a still file used to be read from.
    void a_repaint_draws_the_picture_held_in_memory() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        const QImage before = shown(w.frame());
        QImage red(320, 240, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(QString::fromStdString(w.still_path()), "JPG", 80));
        w.window->repaint();
        QCOMPARE(shown(w.frame()), before);
        QCOMPARE(picture_number(before), 0);
    }

    void play_opens_the_cut_source() {
        WindowUnderTest w;
        w.click(IDC_PLAY);
        w.add({fixture("filelist_8fps.mp4")});
        w.click(IDC_PLAY);
        QCOMPARE(w.desktop->shell_requests,
                 (std::vector<std::string>{"", fixture("filelist_8fps.mp4")}));
    }
};

QTEST_MAIN(PreviewTests)
#include "preview_tests.moc"
