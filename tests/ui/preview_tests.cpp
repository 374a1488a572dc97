// The preview of cut mode and the cut range, driven through the slider and the
// buttons of the main window with real media. Pictures are grabbed on the grabber's
// thread and come back queued; each check of a picture waits for the newest one.
#include <QtTest>

#include "controls/bitmap_resources.h"
#include "preview/time_text.h"
#include "tests/ui/ui_support.h"

namespace {

// Slider pixels of whole positions with the window's pictures and margins
// (centre = 11 + trunc(p / 1000 * 593), read back rounding down).
constexpr int PIXEL_OF_500 = 308;
constexpr int PIXEL_OF_200 = 130;
constexpr int SLIDER_Y = 10;

void press_slider(CBitmapSlider* slider, int x) {
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, SLIDER_Y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, SLIDER_Y));
}

// Which channel picture each column of the slider shows: 'I' inside the range, 'O'
// outside, '?' neither. The thumb's columns show '-'.
QString channel_row(CBitmapSlider* slider) {
    const QImage drawn = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage outside = load_bitmap(306).convertToFormat(QImage::Format_RGB32);
    const QImage inside = load_bitmap(307).convertToFormat(QImage::Format_RGB32);
    const int thumb_width = load_bitmap(308).width();
    const int thumb_left = slider->pos_to_pixel(slider->get_pos()) - thumb_width / 2;
    QString row;
    for (int x = 0; x < drawn.width(); ++x) {
        if (x >= thumb_left && x < thumb_left + thumb_width) {
            row += '-';
            continue;
        }
        bool is_inside = true;
        bool is_outside = true;
        for (int y = 0; y < drawn.height(); ++y) {
            if (inside.pixel(x, y) != outside.pixel(x, y)) {
                is_inside &= drawn.pixel(x, y) == inside.pixel(x, y);
                is_outside &= drawn.pixel(x, y) == outside.pixel(x, y);
            }
        }
        row += is_inside == is_outside ? '?' : is_inside ? 'I' : 'O';
    }
    return row;
}

// Inside from `inside_from` to `inside_to`, outside elsewhere, the thumb where it is.
QString spans(CBitmapSlider* slider, int inside_from, int inside_to) {
    const int width = slider->width();
    QString row = QString(inside_from, 'O') + QString(inside_to - inside_from, 'I') +
                  QString(width - inside_to, 'O');
    const int thumb_width = load_bitmap(308).width();
    const int thumb_left = slider->pos_to_pixel(slider->get_pos()) - thumb_width / 2;
    for (int x = thumb_left; x < thumb_left + thumb_width; ++x) {
        row[x] = '-';
    }
    return row;
}

}  // namespace

class PreviewTests : public QObject {
    Q_OBJECT

private slots:
    void loading_shows_the_start_and_enables_the_slider() {
        WindowUnderTest w;
        QVERIFY(!w.slider()->isEnabled());
        QCOMPARE(w.frame()->draws(), 0);
        w.add({fixture("numbered.mp4")});
        QVERIFY(w.slider()->isEnabled());
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QCOMPARE(w.slider()->get_range_end_mark(), 1000);
        QCOMPARE(w.window->preview_position_s, 0.0);
        QCOMPARE(w.frame()->draws(), 1);
        // The first picture of numbered.mp4 carries the number 0; the frame is given it at
        // the preview's own size and stretches it over itself.
        QCOMPARE(w.frame()->picture().size(), QSize(320, 240));
        QCOMPARE(picture_number(shown(w.frame())), 0);
        // The picture goes from memory to the frame: no still file beside the program.
        QVERIFY(!QFile::exists(QString::fromStdString(w.still_path())));
    }

    void a_drag_asks_for_every_step_and_shows_where_it_ends() {
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        const QImage start_picture = shown(w.frame());
        const quint64 requests = w.window->pictures_requested();
        const int draws = w.frame()->draws();

        // Press far from the thumb: it jumps there; then four more pixels to the right.
        QTest::mousePress(w.slider(), Qt::LeftButton, {}, QPoint(PIXEL_OF_500, SLIDER_Y));
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(w.slider(), QPoint(PIXEL_OF_500 + 20 * step, SLIDER_Y));
        }
        // The thumb of 635 sits a pixel left of the mouse; a move onto it posts nothing.
        const int centre = w.slider()->pos_to_pixel(635);
        QCOMPARE(centre, PIXEL_OF_500 + 79);
        QTest::mouseMove(w.slider(), QPoint(centre, SLIDER_Y));
        QTest::mouseRelease(w.slider(), Qt::LeftButton, {}, QPoint(centre, SLIDER_Y));
        QTRY_COMPARE(w.window->pictures_requested(), requests + 5);
        QVERIFY(w.wait_for_preview());
        QTest::qWait(50);
        QCOMPARE(w.window->pictures_requested(), requests + 5);
        // Steps that came while a grab ran replaced one another: at least the last one is
        // drawn, never more than were asked for.
        QVERIFY(w.frame()->draws() > draws && w.frame()->draws() <= draws + 5);

        const int pos = w.slider()->get_pos();
        QCOMPARE(pos, 635);
        // 635/1000 of 12 s, the fraction in single precision (0.63499999): 7.6199999 s.
        QCOMPARE(w.text(IDC_TIME_LABEL), QString("00:00:07.619 / 00:00:12.000"));
        QCOMPARE(w.window->preview_pos_ms, 7619);
        // The picture shown is the key picture at or before 7.62 s: the one at 7.40 s,
        // picture 185 (numbered.mp4's recipe: 25 pictures a second).
        QCOMPARE(picture_number(start_picture), 0);
        QCOMPARE(picture_number(shown(w.frame())), 185);
    }

    void slider_ends_and_keys() {
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        press_slider(w.slider(), 10000);  // beyond the right end
        QTRY_COMPARE(w.text(IDC_TIME_LABEL), QString("00:01:30.500 / 00:01:30.500"));
        QVERIFY(w.wait_for_preview());
        const quint64 requests = w.window->pictures_requested();
        const int draws = w.frame()->draws();
        // Keys move the thumb but ask for no picture.
        w.slider()->setFocus();
        QTest::keyClick(w.slider(), Qt::Key_Home);
        QTest::qWait(50);
        QCOMPARE(w.slider()->get_pos(), 0);
        QCOMPARE(w.window->pictures_requested(), requests);
        QCOMPARE(w.frame()->draws(), draws);
        QCOMPARE(w.text(IDC_TIME_LABEL), QString("00:01:30.500 / 00:01:30.500"));
    }

    void a_second_file_keeps_the_thumb_and_the_previewed_time() {
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        press_slider(w.slider(), PIXEL_OF_500);
        QTRY_COMPARE(w.window->preview_pos_ms, 45250);
        w.add({fixture("filelist_8fps.mp4")});
        QCOMPARE(w.slider()->get_pos(), 500);
        QCOMPARE(w.window->preview_pos_ms, 45250);
        QCOMPARE(w.text(IDC_TIME_LABEL), QString("00:00:00.000 / 00:00:02.000"));
        // Start Point then takes the old time, beyond the new file's end.
        w.click(IDC_START_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:45.250"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:02.000"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("-00:00:43.250"));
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
        // Held and shown: the first picture of numbered.mp4, number 0.
        QCOMPARE(picture_number(w.frame()->picture()), 0);
        QCOMPARE(picture_number(before), 0);
        // What the frame is given is what it shows, stretched.
        w.frame()->draw_picture(red);
        const QImage now = shown(w.frame());
        const QColor centre = now.pixelColor(now.width() / 2, now.height() / 2);
        QVERIFY2(centre.red() > 240 && centre.green() < 20 && centre.blue() < 20,
                 qPrintable(centre.name()));
        // A null picture leaves it in place.
        w.frame()->draw_picture(QImage());
        QCOMPARE(shown(w.frame()), now);
    }

    void an_audio_file_keeps_the_earlier_picture() {
        WindowUnderTest w;
        w.add({fixture("filelist_8fps.mp4")});
        const QImage before = shown(w.frame());
        const int draws = w.frame()->draws();
        const quint64 requests = w.window->pictures_requested();
        w.add({fixture("audio_only.mp3")});
        QCOMPARE(w.window->cut_source_path, fixture("audio_only.mp3"));
        // Asked for and answered without a picture: the earlier one stays.
        QCOMPARE(w.window->pictures_requested(), requests + 1);
        QVERIFY(!w.window->preview_pending());
        QCOMPARE(w.frame()->draws(), draws);
        QCOMPARE(shown(w.frame()), before);
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:06.034"));
    }

    // A press on the slider of numbered.mp4 shows the key picture at or before the time
    // the position stands for. The position is the pixel's, by hand: trunc((x - 11) / 593
    // * 1000), the thumb's travel being 593 pixels from its centre at 11. The time is that
    // fraction in single precision times 12 s, cut to milliseconds. The key pictures
    // (numbered.mp4's recipe, 25 pictures a second) are at 0, 1.48, 3.08, 4.52, 5.96,
    // 7.40, 9.00 and 10.44 s: pictures 0, 37, 77, 113, 149, 185, 225 and 261.
    void slider_steps_show_the_key_picture_at_or_before_the_position_data() {
        QTest::addColumn<int>("pixel");
        QTest::addColumn<bool>("merge_add_first");  // a file added in merge mode before
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("time_label");
        QTest::addColumn<int>("number");
        // 25 / 593 * 1000 = 42.2; 0.042 in single precision times 12 s is 0.50399999 s.
        QTest::newRow("first group") << 36 << false << 42 << "00:00:00.503 / 00:00:12.000" << 0;
        // The two pixels either side of the key picture at 3.08 s: 152 / 593 * 1000 =
        // 256.3 gives 3.072 s; 153 / 593 * 1000 = 258.01 gives 0.25799999 * 12 = 3.0959998.
        QTest::newRow("a step before a key")
            << 163 << false << 256 << "00:00:03.072 / 00:00:12.000" << 37;
        QTest::newRow("a step after a key")
            << 164 << false << 258 << "00:00:03.095 / 00:00:12.000" << 77;
        // 247 / 593 * 1000 = 416.5: 4.992 s.
        QTest::newRow("about 5 s") << 258 << false << 416 << "00:00:04.992 / 00:00:12.000" << 113;
        // 445 / 593 * 1000 = 750.4: 0.75 * 12 is 9 s exactly, the time of a key picture.
        QTest::newRow("on a key") << 456 << false << 750 << "00:00:09.000 / 00:00:12.000" << 225;
        QTest::newRow("beyond the right end")
            << 10000 << false << 1000 << "00:00:12.000 / 00:00:12.000" << 261;
        // 297 / 593 * 1000 = 500.8: 6 s. A file added in merge mode is no cut source.
        QTest::newRow("after a merge-mode add")
            << PIXEL_OF_500 << true << 500 << "00:00:06.000 / 00:00:12.000" << 149;
    }
    void slider_steps_show_the_key_picture_at_or_before_the_position() {
        QFETCH(int, pixel);
        QFETCH(bool, merge_add_first);
        QFETCH(int, pos);
        QFETCH(QString, time_label);
        QFETCH(int, number);
        WindowUnderTest w;
        w.add({fixture("numbered.mp4")});
        if (merge_add_first) {
            w.select_tab(1);
            w.add({fixture("filelist_8fps.mp4")}, IDC_ADD_FILE);
            w.select_tab(0);
        }
        const int draws = w.frame()->draws();
        press_slider(w.slider(), pixel);
        QTRY_COMPARE(w.text(IDC_TIME_LABEL), time_label);
        QVERIFY(w.wait_for_preview());
        QCOMPARE(w.slider()->get_pos(), pos);
        QVERIFY(w.frame()->draws() > draws);
        QCOMPARE(picture_number(shown(w.frame())), number);
    }

    void start_and_end_points_before_a_file_do_nothing() {
        WindowUnderTest w;
        w.click(IDC_START_POINT);
        w.click(IDC_END_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:00.000"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:00.000"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_NONE);
        QVERIFY(w.desktop->message_boxes.empty());
    }

    void start_point_end_point_and_the_exchange() {
        WindowUnderTest w;
        w.add({fixture("filelist_90s.mp4")});
        const int width = w.slider()->width();
        QCOMPARE(channel_row(w.slider()), spans(w.slider(), 0, width));

        press_slider(w.slider(), PIXEL_OF_500);
        QTRY_COMPARE(w.window->preview_pos_ms, 45250);
        w.click(IDC_START_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:45.250"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:01:30.500"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:45.250"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_START);
        QCOMPARE(w.slider()->get_range_start_mark(), 500);
        const int s = w.slider()->pos_to_pixel(500);
        QCOMPARE(channel_row(w.slider()), spans(w.slider(), s, width));

        // End Point before the start: the two ends change places.
        press_slider(w.slider(), PIXEL_OF_200);
        QTRY_COMPARE(w.window->preview_pos_ms, 18100);
        w.click(IDC_END_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:18.100"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:45.250"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:27.150"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_BOTH);
        QCOMPARE(w.slider()->get_range_start_mark(), 500);
        QCOMPARE(w.slider()->get_range_end_mark(), 200);
        // The marks stay as set; the range is drawn between them all the same.
        const int e = w.slider()->pos_to_pixel(200);
        QCOMPARE(channel_row(w.slider()), spans(w.slider(), e, s));

        // End Point at exactly the start.
        w.click(IDC_END_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:18.100"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:18.100"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:00.000"));

        // End Point after the start keeps the start edit as typed.
        w.set_text(IDC_START_TIME, "0:00:10.5");
        press_slider(w.slider(), PIXEL_OF_500);
        QTRY_COMPARE(w.window->preview_pos_ms, 45250);
        w.click(IDC_END_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("0:00:10.5"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:00:45.250"));
        QCOMPARE(w.text(IDC_LENGTH_TEXT), QString("00:00:35.245"));

        // Start Point after End Point: the end goes back to the file's end.
        press_slider(w.slider(), PIXEL_OF_200);
        QTRY_COMPARE(w.window->preview_pos_ms, 18100);
        w.click(IDC_START_POINT);
        QCOMPARE(w.text(IDC_START_TIME), QString("00:00:18.100"));
        QCOMPARE(w.text(IDC_END_TIME), QString("00:01:30.500"));
        QCOMPARE(w.slider()->range_mark_mode, MARKS_START);
        QCOMPARE(channel_row(w.slider()), spans(w.slider(), e, width));

        // A new file: the whole range again, whatever mode the clicks left.
        w.add({fixture("filelist_8fps.mp4")});
        QCOMPARE(w.slider()->range_mark_mode, MARKS_START);
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QCOMPARE(channel_row(w.slider()), spans(w.slider(), 0, width));
    }

    // Times typed into the edits of filelist_90s.mp4 (90.5 s); an empty cell leaves that
    // edit as loading filled it.
    void typed_times_change_only_the_length_data() {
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
    void typed_times_change_only_the_length() {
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
        // Typing moves no mark and asks for no picture.
        QCOMPARE(w.slider()->get_range_start_mark(), 0);
        QCOMPARE(w.slider()->get_range_end_mark(), 1000);
        QCOMPARE(w.slider()->range_mark_mode, MARKS_NONE);
        QCOMPARE(w.window->pictures_requested(), requests);
        QCOMPARE(w.frame()->draws(), draws);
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
