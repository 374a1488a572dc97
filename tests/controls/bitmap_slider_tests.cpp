// The position slider as the main window sets it up: 620x20 channels, a 23x11
// thumb, range 0..1000, margins left 0, top 4, right 4, bottom 0; and the same slider
// widened by a layout, over the millisecond ranges of long files, with key-picture ticks.
#include <QSignalSpy>
#include <QtTest>
#include <vector>

#include "controls/bitmap_resources.h"
#include "controls/bitmap_slider.h"
#include "controls/slider_messages.h"

namespace {

struct Message {
    int type;
    int control_id;
    int pos;
    bool operator==(const Message&) const = default;
};

// A failed comparison names the messages it saw.
char* toString(const Message& m) {
    const QByteArray kind = m.type == MSG_SLIDER_MOVING     ? "moving"
                            : m.type == MSG_SLIDER_RELEASED ? "released"
                                                            : QByteArray::number(m.type);
    return qstrdup(kind + "(" + QByteArray::number(m.pos) + ") from " +
                   QByteArray::number(m.control_id));
}

// Stands in for the main window: records every slider message in arrival order.
class Recorder : public QWidget {
public:
    QVector<Message> messages;

protected:
    bool event(QEvent* e) override {
        if (e->type() == MSG_SLIDER_MOVING || e->type() == MSG_SLIDER_RELEASED) {
            const auto* m = static_cast<CSliderEvent*>(e);
            messages.append({int(e->type()), m->control_id, m->pos});
            return true;
        }
        return QWidget::event(e);
    }
};

constexpr int ID = 1140;
// Row of the channel pictures inside the groove.
constexpr int GROOVE_Y = 9;

int centre_of(int p) {
    return 11 + int(p / 1000.0 * 593);
}

// Columns of a painted slider where a tick stands (its colour in every tick row).
QVector<int> drawn_ticks(CBitmapSlider* slider) {
    const QImage painted = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVector<int> columns;
    for (int x = 0; x < painted.width(); ++x) {
        bool tick = true;
        for (int y = CBitmapSlider::TICK_TOP;
             y < CBitmapSlider::TICK_TOP + CBitmapSlider::TICK_LENGTH; ++y) {
            tick &= painted.pixel(x, y) == CBitmapSlider::TICK_COLOUR;
        }
        if (tick) {
            columns.append(x);
        }
    }
    return columns;
}

QVector<int> pixels_of(CBitmapSlider* slider, const std::vector<int>& positions) {
    QVector<int> pixels;
    for (int p : positions) {
        pixels.append(slider->pos_to_pixel(p));
    }
    return pixels;
}

// Key pictures every `every` positions from 0 to `last`.
std::vector<int> every_nth(int every, int last) {
    std::vector<int> positions;
    for (int p = 0; p <= last; p += every) {
        positions.push_back(p);
    }
    return positions;
}

}  // namespace

class BitmapSliderTests : public QObject {
    Q_OBJECT

    Recorder* parent = nullptr;
    CBitmapSlider* slider = nullptr;

    // Lets the posted messages arrive.
    void deliver() { QCoreApplication::processEvents(); }

    Message moving(int pos) const { return {MSG_SLIDER_MOVING, ID, pos}; }
    Message released(int pos) const { return {MSG_SLIDER_RELEASED, ID, pos}; }

private slots:
    void init() {
        parent = new Recorder;
        QPalette white = parent->palette();
        white.setColor(QPalette::Window, Qt::white);
        parent->setPalette(white);
        parent->resize(700, 60);
        slider = new CBitmapSlider(parent);
        slider->setProperty("controlId", ID);
        slider->move(10, 10);
        QVERIFY(slider->set_channel_bitmaps(306, 307));
        QVERIFY(slider->set_thumb_bitmaps(308, 308));
        slider->draw_focus_rect = false;
        slider->set_range(0, 1000);
        slider->set_pos(0);
        slider->set_margins(0, 4, 4, 0);
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent));
        deliver();
        parent->messages.clear();
    }

    void cleanup() {
        delete parent;
        parent = nullptr;
    }

    void control_takes_the_channel_size() { QCOMPARE(slider->size(), QSize(620, 20)); }

    void positions_map_to_the_thumb_travel() {
        const struct {
            int pos;
            int pixel;
        } cases[] = {{0, 11}, {1, 11}, {2, 12}, {500, 307}, {999, 603}, {1000, 604}};
        for (const auto& c : cases) {
            QCOMPARE(slider->pos_to_pixel(c.pos), c.pixel);
        }
        // A pixel maps back to the first position drawn there: 296 / 593 * 1000 = 499.2
        // rounds up to 500, whose pixel is 307 again; 498 and 499 are both drawn at 306.
        QCOMPARE(slider->pixel_to_pos(11), 0);
        QCOMPARE(slider->pixel_to_pos(307), 500);
        QCOMPARE(slider->pixel_to_pos(306), 498);
        QCOMPARE(slider->pixel_to_pos(604), 1000);
    }

    void set_pos_is_limited_to_the_range() {
        slider->set_pos(1200);
        QCOMPARE(slider->get_pos(), 1000);
        slider->set_pos(-5);
        QCOMPARE(slider->get_pos(), 0);
        slider->set_range_end_mark(5000);
        QCOMPARE(slider->get_range_end_mark(), 1000);
    }

    void press_on_the_thumb_posts_nothing() {
        slider->set_pos(500);
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(centre_of(500) + 11, 8));
        deliver();
        QVERIFY(slider->is_dragging());
        QCOMPARE(slider->get_pos(), 500);
        QVERIFY(parent->messages.isEmpty());
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(centre_of(500) + 11, 8));
        deliver();
        QCOMPARE(parent->messages, QVector<Message>{released(500)});
        QVERIFY(!slider->is_dragging());
    }

    void press_beside_the_thumb_jumps_there_and_posts() {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(200, 8));
        deliver();
        // (200 - 11) / 593 * 1000 = 318.7, rounded up to the first position drawn at 200:
        // the thumb sits under the mouse.
        QCOMPARE(slider->get_pos(), 319);
        QCOMPARE(slider->pos_to_pixel(319), 200);
        QCOMPARE(parent->messages, QVector<Message>{moving(319)});
        // A move onto the thumb's drawn centre changes nothing.
        QTest::mouseMove(slider, QPoint(200, 8));
        deliver();
        QCOMPARE(parent->messages.size(), 1);
    }

    void a_drag_grabbed_off_centre_keeps_its_offset() {
        slider->set_pos(500);
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(centre_of(500) + 5, 8));
        QTest::mouseMove(slider, QPoint(centre_of(500) + 5 + 100, 8));
        deliver();
        QCOMPARE(slider->pos_to_pixel(slider->get_pos()), centre_of(500) + 100);
    }

    void each_move_is_its_own_message_in_order() {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 8));
        for (int x : {150, 200, 250, 300}) {
            QTest::mouseMove(slider, QPoint(x, 8));
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(300, 8));
        deliver();
        // The thumb's centre travels 593 pixels (620 wide, less the right margin of 4 and
        // the thumb's 23) from 11, half the thumb; the press lands 89 pixels from the thumb
        // at 0, so nothing is grabbed off centre. A pixel x gives the first position drawn
        // there, (x - 11) / 593 * 1000 rounded up: x - 11 = 89, 139, 189, 239, 289 give
        // 150.08, 234.40, 318.72, 403.04, 487.35. The release posts where the last move
        // left the thumb.
        const QVector<Message> expected = {moving(151), moving(235), moving(319),
                                           moving(404), moving(488), released(488)};
        QCOMPARE(parent->messages, expected);
    }

    void dragging_past_either_end_stops_at_the_travel() {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(300, 8));
        QTest::mouseMove(slider, QPoint(-400, 8));
        deliver();
        QCOMPARE(slider->get_pos(), 0);
        QCOMPARE(parent->messages.last(), moving(0));
        QTest::mouseMove(slider, QPoint(2000, 8));
        deliver();
        QCOMPARE(slider->get_pos(), 1000);
        QCOMPARE(parent->messages.last(), moving(1000));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2000, 8));
        deliver();
        QCOMPARE(parent->messages.last(), released(1000));
    }

    void keys_move_by_their_step_and_post_released_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("page down at 990 stops at 1000") << 990 << int(Qt::Key_PageDown) << 1000;
        QTest::newRow("page down") << 100 << int(Qt::Key_PageDown) << 120;
        QTest::newRow("page up at 10 stops at 0") << 10 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("end") << 500 << int(Qt::Key_End) << 1000;
        QTest::newRow("home") << 500 << int(Qt::Key_Home) << 0;
        QTest::newRow("left") << 500 << int(Qt::Key_Left) << 499;
        QTest::newRow("up") << 500 << int(Qt::Key_Up) << 499;
        QTest::newRow("right") << 500 << int(Qt::Key_Right) << 501;
        QTest::newRow("down") << 500 << int(Qt::Key_Down) << 501;
        QTest::newRow("right at the end") << 1000 << int(Qt::Key_Right) << 1000;
    }
    void keys_move_by_their_step_and_post_released() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        slider->set_pos(start);
        QTest::keyClick(slider, Qt::Key(key));
        deliver();
        QCOMPARE(slider->get_pos(), expected);
        QCOMPARE(parent->messages, QVector<Message>{released(expected)});
    }

    void other_keys_post_nothing() {
        slider->set_pos(500);
        QTest::keyClick(slider, Qt::Key_A);
        deliver();
        QCOMPARE(slider->get_pos(), 500);
        QVERIFY(parent->messages.isEmpty());
    }

    void disabled_slider_takes_no_input_but_paints() {
        slider->setEnabled(false);
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(300, 8));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(300, 8));
        QTest::keyClick(slider, Qt::Key_End);
        deliver();
        QCOMPARE(slider->get_pos(), 0);
        QVERIFY(parent->messages.isEmpty());
        const QImage painted = slider->grab().toImage();
        QCOMPARE(painted.pixel(300, GROOVE_Y), load_bitmap(307).pixel(300, GROOVE_Y));
    }

    void thumb_is_drawn_through_its_mask() {
        slider->set_pos(500);
        const QImage painted = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage thumb = load_bitmap(308).convertToFormat(QImage::Format_RGB32);
        const QImage channel = load_bitmap(307).convertToFormat(QImage::Format_RGB32);
        const int left = centre_of(500) - 11;
        for (int y = 0; y < thumb.height(); ++y) {
            for (int x = 0; x < thumb.width(); ++x) {
                const QRgb expected = thumb.pixel(x, y) == thumb.pixel(0, 0)
                                          ? channel.pixel(left + x, 4 + y)
                                          : thumb.pixel(x, y);
                QCOMPARE(painted.pixel(left + x, 4 + y), expected);
            }
        }
    }

    void channel_spans_follow_the_marks_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("spans");  // O outside, I inside, from left to right
        const int s = centre_of(250);
        const int e = centre_of(600);
        const QString all_in = QString(620, 'I');
        QTest::newRow("no marks") << MARKS_NONE << 250 << 600 << all_in;
        QTest::newRow("start mark at 0") << MARKS_START << 0 << 600 << all_in;
        QTest::newRow("start mark")
            << MARKS_START << 250 << 600 << QString(s, 'O') + QString(620 - s, 'I');
        QTest::newRow("both at the ends") << MARKS_BOTH << 0 << 1000 << all_in;
        QTest::newRow("start, end at max")
            << MARKS_BOTH << 250 << 1000 << QString(s, 'O') + QString(620 - s, 'I');
        QTest::newRow("start at 0, end")
            << MARKS_BOTH << 0 << 600 << QString(e, 'I') + QString(620 - e, 'O');
        QTest::newRow("both inside")
            << MARKS_BOTH << 250 << 600
            << QString(s, 'O') + QString(e - s, 'I') + QString(620 - e, 'O');
        // End Point before the start leaves the marks the wrong way round; the range
        // between them is drawn all the same.
        QTest::newRow("end left of start")
            << MARKS_BOTH << 600 << 250
            << QString(s, 'O') + QString(e - s, 'I') + QString(620 - e, 'O');
        QTest::newRow("end at 0, start")
            << MARKS_BOTH << 600 << 0 << QString(e, 'I') + QString(620 - e, 'O');
    }
    void channel_spans_follow_the_marks() {
        QFETCH(int, mode);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, spans);
        slider->range_mark_mode = mode;
        slider->set_range_start_mark(start);
        slider->set_range_end_mark(end);
        slider->set_pos(1000);  // keeps the thumb out of the columns that matter most
        const QImage painted = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage outside = load_bitmap(306).convertToFormat(QImage::Format_RGB32);
        const QImage inside = load_bitmap(307).convertToFormat(QImage::Format_RGB32);
        const int thumb_left = centre_of(1000) - 11;
        QString seen;
        QString wanted;
        for (int x = 0; x < 620; ++x) {
            if (x >= thumb_left && x < thumb_left + 23) {
                continue;
            }
            const QRgb p = painted.pixel(x, GROOVE_Y);
            seen += p == inside.pixel(x, GROOVE_Y)    ? 'I'
                    : p == outside.pixel(x, GROOVE_Y) ? 'O'
                                                      : '?';
            wanted += spans[x];
        }
        QCOMPARE(seen, wanted);
    }

    // A layout widens and narrows the slider; the picture's travel follows its width.
    // Ranges run to the milliseconds of a 100-hour file. Where positions are at least as
    // many as pixels, each pixel of the travel has a position of its own that is drawn at
    // that very pixel; where they are fewer, every position is reachable and each pixel
    // takes the nearest.
    void every_pixel_maps_to_a_position_and_back_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("max");
        QTest::newRow("620 px, 0..1000") << 620 << 1000;
        QTest::newRow("620 px, a position a pixel") << 620 << 593;
        QTest::newRow("1900 px, 2 hours in ms") << 1900 << 7200000;
        QTest::newRow("1900 px, 100 hours in ms") << 1900 << 360000000;
        QTest::newRow("1900 px, the largest range") << 1900 << INT32_MAX;
        QTest::newRow("300 px, 2 hours in ms") << 300 << 7200000;
        QTest::newRow("1900 px, 11 positions") << 1900 << 10;
    }
    void every_pixel_maps_to_a_position_and_back() {
        QFETCH(int, width);
        QFETCH(int, max);
        slider->resize(width, slider->height());
        slider->set_range(0, max);
        const int first = 11;
        const int last = width - 4 - 12;
        QCOMPARE(slider->pos_to_pixel(0), first);
        QCOMPARE(slider->pos_to_pixel(max), last);
        QCOMPARE(slider->pixel_to_pos(first), 0);
        QCOMPARE(slider->pixel_to_pos(last), max);
        const bool dense = int64_t(max) >= last - first;
        QSet<int> reached;
        int previous = -1;
        for (int x = first; x <= last; ++x) {
            const int p = slider->pixel_to_pos(x);
            QVERIFY2(p >= 0 && p <= max, qPrintable(QString("pixel %1: %2").arg(x).arg(p)));
            QVERIFY2(p >= previous, qPrintable(QString("pixel %1 goes back").arg(x)));
            if (dense) {
                QCOMPARE(slider->pos_to_pixel(p), x);
                QVERIFY(p > previous);
            }
            reached.insert(p);
            previous = p;
        }
        if (!dense) {
            QCOMPARE(reached.size(), max + 1);
            for (int p = 0; p <= max; ++p) {
                QCOMPARE(slider->pixel_to_pos(slider->pos_to_pixel(p)), p);
            }
        }
    }

    // A drag over a 100-hour file, pixel by pixel: each pixel is a step of its own, the
    // thumb stays under the mouse, and the ends are the range's ends.
    void a_drag_over_a_long_file_steps_at_every_pixel() {
        constexpr int MAX = 360000000;
        slider->resize(1900, slider->height());
        slider->set_range(0, MAX);
        // Pressed on the thumb's centre at 0: the thumb is grabbed without moving.
        const int first = 11;
        const int last = 1900 - 4 - 12;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(first, 8));
        for (int x = first + 1; x <= last; ++x) {
            QTest::mouseMove(slider, QPoint(x, 8));
            QCOMPARE(slider->pos_to_pixel(slider->get_pos()), x);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(last, 8));
        deliver();
        QCOMPARE(parent->messages.size(), last - first + 1);
        QCOMPARE(parent->messages.last(), released(MAX));
        QCOMPARE(parent->messages[parent->messages.size() - 2], moving(MAX));
        for (int i = 1; i + 1 < parent->messages.size(); ++i) {
            QVERIFY(parent->messages[i].pos > parent->messages[i - 1].pos);
        }
    }

    void ticks_are_drawn_thinned_to_the_pixels_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("max");
        QTest::addColumn<std::vector<int>>("ticks");
        QTest::addColumn<QVector<int>>("columns");  // empty: every tick's own pixel
        QTest::newRow("sparse, each at its pixel")
            << 620 << 1000 << every_nth(100, 1000) << QVector<int>();
        // 0 and 1 share pixel 11, 2 and 3 pixel 12, closer than the gap to the kept 11.
        QTest::newRow("one column, one tick")
            << 620 << 1000 << std::vector<int>{2, 0, 1, 3, 500} << QVector<int>{11, 307};
        QTest::newRow("outside the range")
            << 620 << 1000 << std::vector<int>{-10, 700, 1001} << QVector<int>{11 + 415};
        // A key picture every 2 s of a 2-hour file, in ms: 3601 ticks on 593 pixels.
        QTest::newRow("dense, 620 px")
            << 620 << 7200000 << every_nth(2000, 7200000) << QVector<int>();
        QTest::newRow("dense, 1900 px")
            << 1900 << 7200000 << every_nth(2000, 7200000) << QVector<int>();
        QTest::newRow("none") << 620 << 1000 << std::vector<int>{} << QVector<int>();
    }
    void ticks_are_drawn_thinned_to_the_pixels() {
        QFETCH(int, width);
        QFETCH(int, max);
        QFETCH(std::vector<int>, ticks);
        QFETCH(QVector<int>, columns);
        slider->resize(width, slider->height());
        slider->set_range(0, max);
        slider->set_ticks(ticks);
        const QVector<int> drawn = drawn_ticks(slider);
        const std::vector<int> listed = slider->tick_columns();
        QCOMPARE(drawn, QVector<int>(listed.begin(), listed.end()));
        const QVector<int> own = pixels_of(slider, ticks);
        const bool sparse = QSet<int>(own.begin(), own.end()).size() == int(ticks.size()) &&
                            (own.size() < 2 || own[1] - own[0] >= CBitmapSlider::MIN_TICK_GAP);
        if (!columns.isEmpty()) {
            QCOMPARE(drawn, columns);
        } else if (sparse) {
            QCOMPARE(drawn, own);
        } else {
            // Thinned: every drawn tick stands at the pixel of a key picture, none closer
            // than the gap to the next, and no stretch of key pictures is left bare.
            const QSet<int> key_pixels(own.begin(), own.end());
            for (int i = 0; i < drawn.size(); ++i) {
                QVERIFY(key_pixels.contains(drawn[i]));
                if (i > 0) {
                    QVERIFY(drawn[i] - drawn[i - 1] >= CBitmapSlider::MIN_TICK_GAP);
                    QVERIFY(drawn[i] - drawn[i - 1] <= CBitmapSlider::MIN_TICK_GAP + 1);
                }
            }
            QCOMPARE(drawn.first(), own.first());
            QVERIFY(drawn.last() >= own.last() - CBitmapSlider::MIN_TICK_GAP);
        }
    }

    void ticks_follow_a_resize_and_clear() {
        slider->set_ticks(every_nth(250, 1000));
        QCOMPARE(drawn_ticks(slider), (QVector<int>{11, 159, 307, 455, 604}));
        slider->resize(1220, slider->height());
        // Travel 1220 - 4 - 23 = 1193 pixels.
        QCOMPARE(drawn_ticks(slider), (QVector<int>{11, 309, 607, 905, 1204}));
        slider->set_ticks({});
        QVERIFY(drawn_ticks(slider).isEmpty());
    }

    // The channel's rounded ends keep their pixels at any width; the middle stretches.
    void channel_ends_keep_their_size_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("picture");  // the channel drawn at both ends
        QTest::newRow("wider, inside") << 1300 << MARKS_NONE << 307;
        QTest::newRow("narrower, inside") << 300 << MARKS_NONE << 307;
        QTest::newRow("wider, both marks inside the range") << 1300 << MARKS_BOTH << 306;
        QTest::newRow("as drawn") << 620 << MARKS_BOTH << 306;
    }
    void channel_ends_keep_their_size() {
        QFETCH(int, width);
        QFETCH(int, mode);
        QFETCH(int, picture);
        slider->resize(width, slider->height());
        slider->range_mark_mode = mode;
        slider->set_range_start_mark(250);
        slider->set_range_end_mark(600);
        slider->set_pos(420);
        const QImage painted = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage channel = load_bitmap(picture).convertToFormat(QImage::Format_RGB32);
        const int end = CBitmapSlider::CHANNEL_END;
        const int pw = channel.width();
        QCOMPARE(painted.width(), width);
        for (int y = 0; y < channel.height(); ++y) {
            for (int x = 0; x < end; ++x) {
                QCOMPARE(painted.pixel(x, y), channel.pixel(x, y));
                QCOMPARE(painted.pixel(width - end + x, y), channel.pixel(pw - end + x, y));
            }
            // The middle of the picture is one column repeated: drawn stretched, a column
            // near each end of the middle shows it.
            for (int x : {end, width - end - 1}) {
                QCOMPARE(painted.pixel(x, y), channel.pixel(pw / 2, y));
            }
        }
    }

    void focus_shows_the_focus_rectangle_when_asked() {
        slider->draw_focus_rect = true;
        parent->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(parent));
        slider->clearFocus();
        const QRgb unfocused = load_bitmap(307).pixel(0, 0);
        QCOMPARE(slider->grab().toImage().pixel(0, 0), unfocused);
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(300, 8));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(300, 8));
        QVERIFY(slider->hasFocus());
        QCOMPARE(QColor(slider->grab().toImage().pixel(0, 0)), QColor(Qt::black));
        slider->clearFocus();
        QCOMPARE(slider->grab().toImage().pixel(0, 0), unfocused);
    }

    void missing_pictures_fail_and_release_the_pair() {
        CBitmapSlider other;
        QVERIFY(!other.set_channel_bitmaps(306, 9999));
        QVERIFY(!other.set_thumb_bitmaps(9999, 308));
        // Nothing loaded: the control shows only its background.
        other.resize(50, 20);
        const QImage painted = other.grab().toImage();
        QCOMPARE(QColor(painted.pixel(25, GROOVE_Y)), other.palette().color(QPalette::Window));
    }
};

QTEST_MAIN(BitmapSliderTests)
#include "bitmap_slider_tests.moc"
