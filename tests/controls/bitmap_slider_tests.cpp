// The position slider as the main window sets it up: 620x20 channels, a 23x11
// thumb, range 0..1000, margins left 0, top 4, right 4, bottom 0.
#include <QSignalSpy>
#include <QtTest>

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
        // Rounding down: a pixel maps back to the position at or left of it.
        QCOMPARE(slider->pixel_to_pos(11), 0);
        QCOMPARE(slider->pixel_to_pos(307), 499);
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
        // (200 - 11) / 593 * 1000 = 318.7; the thumb then sits at 199, a pixel left.
        QCOMPARE(slider->get_pos(), 318);
        QCOMPARE(parent->messages, QVector<Message>{moving(318)});
        // A move onto the thumb's drawn centre changes nothing.
        QTest::mouseMove(slider, QPoint(199, 8));
        deliver();
        QCOMPARE(parent->messages.size(), 1);
    }

    void a_drag_grabbed_off_centre_keeps_its_offset() {
        slider->set_pos(500);
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(centre_of(500) + 5, 8));
        QTest::mouseMove(slider, QPoint(centre_of(500) + 5 + 100, 8));
        deliver();
        QCOMPARE(slider->pos_to_pixel(slider->get_pos()), centre_of(500) + 100 - 1);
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
        // at 0, so nothing is grabbed off centre. A pixel x gives trunc((x - 11) / 593 *
        // 1000): x - 11 = 89, 139, 189, 239, 289 give 150.08, 234.40, 318.72, 403.04,
        // 487.35. The release posts where the last move left the thumb.
        const QVector<Message> expected = {moving(150), moving(234), moving(318),
                                           moving(403), moving(487), released(487)};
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
