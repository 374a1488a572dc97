// Shaped image buttons: clicks are tested through the window, as a person clicks,
// so that the window's own hit-testing against the button's shape decides.
#include <QSignalSpy>
#include <QtTest>

#include "controls/bitmap_resources.h"
#include "controls/control_button.h"

namespace {

constexpr int ADD_PICTURE = 178;  // 100x56, rounded: its corners are white
constexpr int MERGE_PICTURE = 295;
constexpr int DELETE_PICTURE = 331;

// The window behind the buttons; counts the presses that fall through to it.
class Backdrop : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}  // namespace

class ControlButtonTests : public QObject {
    Q_OBJECT

    Backdrop* window = nullptr;
    CControlButton* button = nullptr;
    // Top-left of the button in window coordinates; `click` adds it, so every point the tests pass
    // is measured from the button's own corner.
    const QPoint origin{20, 30};

    void click(QPoint in_button) {
        // The event goes to the window's native handle at `origin + in_button`, e.g. `{1, 1}`
        // becomes window point (21, 31).
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, origin + in_button);
    }

private slots:
    void init() {
        window = new Backdrop;
        window->resize(300, 200);
        // A child of `window`, so deleting the window in `cleanup` deletes the button too.
        button = new CControlButton(window);
        // The slot is wider than the picture, as in the main window.
        button->setGeometry(QRect(origin, QSize(140, 56)));
        // The shape comes from the 100-wide picture, so the columns 100 to 139 of the 140-wide
        // slot lie outside it.
        button->shape_from_bitmap(ADD_PICTURE);
        button->set_button_images(ADD_PICTURE, ADD_PICTURE, ADD_PICTURE);
        window->show();
        // Clicks and `grab` need a shown, exposed window, so every test starts only once it is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup() {
        // `button` is left dangling here; `init` sets it again before the next test.
        delete window;
        window = nullptr;
    }

    void shape_leaves_out_white_runs() {
        // Every pixel of rows 0 and 3 and columns 0 and 9 stays pure white.
        QImage picture(10, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int x = 1; x <= 8; ++x) {
            picture.setPixel(x, 1, qRgb(0, 0, 0));
            picture.setPixel(x, 2, qRgb(254, 255, 255));  // nearly white still counts
        }
        // This splits row 1 into the runs 1 to 3 and 5 to 8, so both (1, 1) and (5, 1) must still
        // be in the shape.
        picture.setPixel(4, 1, qRgb(255, 255, 255));  // a hole inside the shape
        const QRegion shape = CControlButton::region_from_picture(picture);
        QVERIFY(shape.contains(QPoint(1, 1)));
        QVERIFY(shape.contains(QPoint(5, 1)));
        QVERIFY(shape.contains(QPoint(8, 2)));
        QVERIFY(!shape.contains(QPoint(4, 1)));
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(9, 2)));
    }

    void shape_of_many_runs_is_complete() {
        // 5000 single-pixel runs: more than one batch of rectangles.
        QImage picture(100, 100, QImage::Format_RGB32);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // A checkerboard: in each row of 100 the 50 pixels with an even `x + y` are dark
                // and none touches another, so 100 rows give 5000 runs.
                picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(10, 20, 30));
            }
        }
        const QRegion shape = CControlButton::region_from_picture(picture);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Every pixel is checked, so a batch that is dropped or cut short shows as a
                // missing dark pixel, e.g. (0, 0).
                QCOMPARE(shape.contains(QPoint(x, y)), (x + y) % 2 == 0);
            }
        }
    }

    // (50, 28) lies on the caption: letters drawn in pure white would be holes.
    void click_on_the_picture_reaches_the_button() {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // The middle of the 100x56 picture.
        click({50, 28});
        QCOMPARE(clicked.count(), 1);
        // The press must not also reach the window behind the button.
        QCOMPARE(window->presses, 0);
    }

    void click_on_a_white_pixel_falls_through() {
        const QImage picture = load_bitmap(ADD_PICTURE);
        // This checks that (1, 1) really is a white corner pixel, so the test cannot pass for
        // another reason.
        QCOMPARE(picture.pixel(1, 1), qRgb(255, 255, 255));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        click({1, 1});
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(window->presses, 1);
    }

    void click_beside_the_picture_inside_the_slot_falls_through() {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Inside the 140-wide geometry but right of the 100-wide picture, so only the shape keeps
        // this click from the button.
        click({120, 28});
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(window->presses, 1);
    }

    void all_white_picture_leaves_no_button() {
        QImage white(100, 56, QImage::Format_RGB32);
        white.fill(Qt::white);
        // This replaces the shape set in `init`; an all-white picture leaves an empty region, so
        // even the centre falls through.
        button->shape_from_image(white);
        QVERIFY(button->has_empty_shape());
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        click({50, 28});
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(window->presses, 1);
    }

    void pressed_picture_shows_while_held() {
        // The second image is shown while pressed, as the test below checks.
        button->set_button_images(ADD_PICTURE, MERGE_PICTURE, ADD_PICTURE);
        const QPoint inside(8, 20);
        const QImage add = load_bitmap(ADD_PICTURE);
        const QImage merge = load_bitmap(MERGE_PICTURE);
        // Without this difference the comparison after the press could not tell the two pictures
        // apart.
        QVERIFY(add.pixel(inside) != merge.pixel(inside));
        // A press with no release leaves the button held down while it is grabbed.
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, origin + inside);
        QVERIFY(button->isDown());
        QCOMPARE(button->grab().toImage().pixel(inside), merge.pixel(inside));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, origin + inside);
        QCOMPARE(button->grab().toImage().pixel(inside), add.pixel(inside));
    }

    void hover_picture_follows_the_mouse() {
        button->set_button_images(ADD_PICTURE, ADD_PICTURE, DELETE_PICTURE);
        const QPoint inside(8, 20);
        const QImage hover = load_bitmap(DELETE_PICTURE);
        QTest::mouseMove(window->windowHandle(), origin + inside);
        // A second move one pixel on, still inside the button.
        QTest::mouseMove(window->windowHandle(), origin + inside + QPoint(1, 0));
        // `QTRY_VERIFY` polls, since the hover state may change only after queued events.
        QTRY_VERIFY(button->is_hovering());
        QCOMPARE(button->grab().toImage().pixel(inside), hover.pixel(inside));
        // (250, 180) lies outside the button, which spans x 20 to 159 and y 30 to 85 in the
        // window.
        QTest::mouseMove(window->windowHandle(), QPoint(250, 180));
        QTRY_VERIFY(!button->is_hovering());
        QCOMPARE(button->grab().toImage().pixel(inside), load_bitmap(ADD_PICTURE).pixel(inside));
    }

    void picture_is_cut_at_the_button_rectangle() {
        // The button is made smaller than the 100x56 picture.
        button->resize(40, 20);
        const QImage painted = button->grab().toImage();
        QCOMPARE(painted.size(), QSize(40, 20));
        // The picture is drawn unscaled from the top-left corner, so the button's pixel (30, 15)
        // equals the picture's own (30, 15).
        QCOMPARE(painted.pixel(30, 15), load_bitmap(ADD_PICTURE).pixel(30, 15));
    }
};

QTEST_MAIN(ControlButtonTests)
#include "control_button_tests.moc"
