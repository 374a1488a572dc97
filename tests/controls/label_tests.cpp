// The self-drawn label: where its text lands for each static style, and that a
// new text replaces the old one completely.
#include <QtTest>

#include "controls/label.h"

namespace {

// Bounding box of every pixel that is not the label's background.
QRect ink(CLabel& label) {
    const QImage painted = label.grab().toImage();
    // The bottom-right pixel is taken as the background, so text must never reach that corner.
    const QRgb face = painted.pixel(painted.width() - 1, painted.height() - 1);
    QRect box;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixel(x, y) != face) {
                // Uniting with the empty start box yields the first pixel's rectangle, and each
                // later pixel widens it.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Long enough to need more than one line in the 200-pixel width.
const QString LONG_TEXT = "one two three four five six seven eight nine";

}  // namespace

class LabelTests : public QObject {
    Q_OBJECT

    CLabel* label = nullptr;

private slots:
    void init() {
        label = new CLabel;
        // The tests' numbers rest on this size: 100 and 30 are its centre, and (199, 59) is its
        // last pixel.
        label->resize(200, 60);
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
    }
    void cleanup() {
        delete label;
        label = nullptr;
    }

    void horizontal_place_follows_the_style() {
        label->setText("Short");
        const struct {
            StaticStyle style;
            const char* name;
        } styles[] = {{StaticStyle::LEFT, "left"},
                      {StaticStyle::CENTER, "centre"},
                      {StaticStyle::RIGHT, "right"},
                      {StaticStyle::LEFT_NO_WRAP, "left, no wrap"},
                      {StaticStyle::SIMPLE, "other"}};
        for (const auto& s : styles) {
            // Each pass sets the style and grabs again, so every style is measured on the same
            // text.
            label->set_static_style(s.style);
            const QRect box = ink(*label);
            QVERIFY2(!box.isEmpty(), s.name);
            QVERIFY2(box.top() < 6, s.name);
            switch (s.style) {
                case StaticStyle::CENTER:
                    // The ink's centre must lie within 3 px of 100, half the width.
                    QVERIFY2(qAbs(box.center().x() - 100) <= 3, s.name);
                    break;
                case StaticStyle::RIGHT:
                    // The ink must end within 6 px of the last column, 199.
                    QVERIFY2(box.right() >= 194, s.name);
                    break;
                default:
                    // LEFT, LEFT_NO_WRAP and SIMPLE all start at the left edge.
                    QVERIFY2(box.left() <= 3, s.name);
            }
        }
    }

    void long_text_wraps_unless_the_style_forbids_it() {
        label->setText(LONG_TEXT);
        const int line = label->fontMetrics().height();
        label->set_static_style(StaticStyle::LEFT);
        // Taller than one line means the text wrapped.
        QVERIFY(ink(*label).height() > line);
        label->set_static_style(StaticStyle::LEFT_NO_WRAP);
        QVERIFY(ink(*label).height() <= line);
    }

    void vertical_centring_applies_to_one_line_only() {
        label->set_centre_vertically(true);
        label->setText("Short");
        const QRect one = ink(*label);
        // One line is centred both ways, about (100, 30).
        QVERIFY(qAbs(one.center().y() - 30) <= 3);
        QVERIFY(qAbs(one.center().x() - 100) <= 3);
        label->setText("Short\nText");
        // Two lines are not centred: they start at the top.
        QVERIFY(ink(*label).top() < 6);
    }

    void tabs_are_expanded() {
        label->setText("a b");
        const int spaced = ink(*label).width();
        label->setText("a\tb");
        // A tab must come out more than 10 px wider than a single space.
        QVERIFY(ink(*label).width() > spaced + 10);
    }

    void shorter_text_leaves_no_remains() {
        label->setText(LONG_TEXT);
        const QRect before = ink(*label);
        label->setText("1");
        const QRect after = ink(*label);
        // Leftover ink from the long text would keep the box as wide as before.
        QVERIFY(after.right() < before.right() / 4);
        QVERIFY(after.bottom() < before.bottom());
    }

    void background_follows_the_button_face_colour() {
        QPalette changed = label->palette();
        changed.setColor(QPalette::Button, QColor(250, 240, 120));
        label->setPalette(changed);
        // The background pixel takes the palette's `Button` colour.
        QCOMPARE(QColor(label->grab().toImage().pixel(199, 59)), QColor(250, 240, 120));
    }
};

QTEST_MAIN(LabelTests)
#include "label_tests.moc"
