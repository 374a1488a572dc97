// The preview frame fits the picture it is given into itself at the screen's own
// pixels: its shape kept, black bars around it, centred. Built twice: on a screen of
// scale factor 1 and on one of scale factor 2, where the same frame holds four times
// the pixels and a picture of that size must show them all.
#include <QApplication>
#include <QtTest>
#include <cmath>

#include "preview/preview_frame.h"

namespace {

// The inside of the test frame: 16:9 within a 1-pixel border.
constexpr int INNER_W = 480;
constexpr int INNER_H = 270;

bool is_black(QRgb p) {
    return qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16;
}

// Device pixels of a grab that are not black: the picture (the bars, the border and
// an empty frame are black).
QRect lit_area(const QImage& grab) {
    QRect box;
    for (int y = 0; y < grab.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(grab.constScanLine(y));
        for (int x = 0; x < grab.width(); ++x) {
            if (!is_black(row[x])) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

QImage flat(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// One-pixel stripes both ways, red and blue: any scaling blurs them into purple.
QImage checkered(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = (x + y) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        }
    }
    return picture;
}

bool within_a_pixel(qreal a, qreal b) {
    return std::abs(a - b) <= 1.0;
}

QString describe(const QRectF& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class PreviewFrameTests : public QObject {
    Q_OBJECT

    QWidget* host = nullptr;
    CPreviewFrame* frame = nullptr;

    qreal ratio() const { return frame->devicePixelRatioF(); }
    QImage grab() const { return frame->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The frame's inside in device pixels of a grab.
    QRect inside() const {
        const QRect c = frame->contentsRect();
        return QRect(QPoint(qRound(c.x() * ratio()), qRound(c.y() * ratio())),
                     frame->picture_pixels());
    }

private slots:
    void init() {
        host = new QWidget;
        host->resize(INNER_W + 40, INNER_H + 40);
        frame = new CPreviewFrame(host);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setGeometry(10, 10, INNER_W + 2, INNER_H + 2);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
    }

    void cleanup() {
        delete host;
        host = nullptr;
    }

    void the_screen_has_the_scale_of_this_build() {
#ifdef VELMORA_SCALE
        QCOMPARE(ratio(), qreal(QByteArray(VELMORA_SCALE).toDouble()));
#else
        QCOMPARE(ratio(), 1.0);
#endif
    }

    void picture_pixels_are_the_inside_at_device_pixels() {
        QCOMPARE(frame->contentsRect().size(), QSize(INNER_W, INNER_H));
        QCOMPARE(frame->picture_pixels(), QSize(INNER_W, INNER_H) * ratio());
        frame->resize(641 + 2, 361 + 2);
        QCOMPARE(frame->picture_pixels(), QSize(641, 361) * ratio());
    }

    // Pictures of several shapes in the 16:9 inside (480x270): where the picture lies,
    // in the frame's inside, in logical pixels.
    void pictures_keep_their_shape_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("place");
        QTest::newRow("4:3, bars left and right") << QSize(640, 480) << QRectF(60, 0, 360, 270);
        // 480 x 400 / 956 = 200.8 high.
        QTest::newRow("2.39:1, bars above and below")
            << QSize(956, 400) << QRectF(0, 34.6, 480, 200.8);
        QTest::newRow("16:9, no bars") << QSize(1920, 1080) << QRectF(0, 0, 480, 270);
        // 270 x 1080 / 1920 = 151.875 wide.
        QTest::newRow("portrait 9:16") << QSize(1080, 1920) << QRectF(164.06, 0, 151.875, 270);
        QTest::newRow("smaller than the frame, 4:3") << QSize(160, 120) << QRectF(60, 0, 360, 270);
    }
    void pictures_keep_their_shape() {
        QFETCH(QSize, picture);
        QFETCH(QRectF, place);
        const QColor colour(230, 180, 40);
        frame->draw_picture(flat(picture, colour));
        const QImage drawn = grab();
        QCOMPARE(drawn.size(), frame->size() * ratio());
        const QRect lit = lit_area(drawn);
        const QPointF origin = frame->contentsRect().topLeft();
        const QRectF wanted((origin + place.topLeft()) * ratio(), place.size() * ratio());
        const QString seen = describe(lit) + " for " + describe(wanted);
        QVERIFY2(within_a_pixel(lit.left(), wanted.left()), qPrintable(seen));
        QVERIFY2(within_a_pixel(lit.top(), wanted.top()), qPrintable(seen));
        QVERIFY2(within_a_pixel(lit.width(), wanted.width()), qPrintable(seen));
        QVERIFY2(within_a_pixel(lit.height(), wanted.height()), qPrintable(seen));
        // Centred: the bars either side differ by a pixel at most.
        const QRect in = inside();
        QVERIFY(std::abs((lit.left() - in.left()) - (in.right() - lit.right())) <= 1);
        QVERIFY(std::abs((lit.top() - in.top()) - (in.bottom() - lit.bottom())) <= 1);
        // The whole place is the picture's colour and the rest of the inside is black.
        QCOMPARE(QColor(drawn.pixel(lit.center())), colour);
        QCOMPARE(QColor(drawn.pixel(lit.left() + 1, lit.top() + 1)), colour);
        QCOMPARE(QColor(drawn.pixel(lit.right() - 1, lit.bottom() - 1)), colour);
        if (lit.left() - in.left() > 2) {
            QVERIFY(is_black(drawn.pixel((in.left() + lit.left()) / 2, in.center().y())));
            QVERIFY(is_black(drawn.pixel((in.right() + lit.right()) / 2, in.center().y())));
        }
        if (lit.top() - in.top() > 2) {
            QVERIFY(is_black(drawn.pixel(in.center().x(), (in.top() + lit.top()) / 2)));
            QVERIFY(is_black(drawn.pixel(in.center().x(), (in.bottom() + lit.bottom()) / 2)));
        }
        // What the frame says of the place is what it drew.
        const QRectF area = frame->picture_area();
        const QString said = describe(area) + " drawn " + describe(lit);
        QVERIFY2(within_a_pixel(area.left() * ratio(), lit.left()), qPrintable(said));
        QVERIFY2(within_a_pixel(area.width() * ratio(), lit.width()), qPrintable(said));
        QVERIFY2(within_a_pixel(area.top() * ratio(), lit.top()), qPrintable(said));
        QVERIFY2(within_a_pixel(area.height() * ratio(), lit.height()), qPrintable(said));
    }

    // A picture of picture_pixels() is drawn pixel for pixel: at scale factor 2 the grab
    // holds all of its 960 x 540 pixels, twice as sharp each way as the frame's logical
    // size, where a picture drawn at logical pixels would blur every stripe to purple.
    void a_picture_of_the_asked_size_is_drawn_pixel_for_pixel() {
        const QImage picture = checkered(frame->picture_pixels());
        frame->draw_picture(picture);
        QImage drawn = grab().copy(inside());
        QCOMPARE(drawn.size(), QSize(INNER_W, INNER_H) * ratio());
        drawn.setDevicePixelRatio(1);  // compared pixel for pixel
        QCOMPARE(drawn, picture);
    }

    void a_resize_fits_the_picture_again() {
        frame->draw_picture(flat(QSize(640, 480), Qt::white));
        frame->resize(200 + 2, 400 + 2);
        // 200 wide: 150 high, bars of 125 above and below.
        const QRect lit = lit_area(grab());
        const QString seen = describe(lit);
        QVERIFY2(within_a_pixel(lit.width(), 200 * ratio()), qPrintable(seen));
        QVERIFY2(within_a_pixel(lit.height(), 150 * ratio()), qPrintable(seen));
        QVERIFY2(within_a_pixel(lit.top(), (1 + 125) * ratio()), qPrintable(seen));
    }

    void the_no_picture_text_shows_centred_and_a_picture_replaces_it() {
        frame->draw_picture(flat(QSize(640, 480), Qt::white));
        const int draws = frame->draws();
        frame->show_no_picture("No picture");
        QVERIFY(frame->picture().isNull());
        QCOMPARE(frame->no_picture_text(), QString("No picture"));
        QVERIFY(frame->picture_area().isEmpty());
        // The white picture is gone: only the text's strokes are lit, in the middle.
        const QImage drawn = grab();
        const QRect text = lit_area(drawn);
        const QRect in = inside();
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.width() < in.width() / 2 && text.height() < in.height() / 4,
                 qPrintable(describe(text)));
        QVERIFY(std::abs(text.center().x() - in.center().x()) <= 2 * ratio());
        QVERIFY(std::abs(text.center().y() - in.center().y()) <= 2 * ratio());
        // A null picture changes nothing; a picture takes the text's place.
        frame->draw_picture(QImage());
        QCOMPARE(grab(), drawn);
        QCOMPARE(frame->draws(), draws);
        frame->draw_picture(flat(QSize(640, 480), Qt::white));
        QVERIFY(frame->no_picture_text().isEmpty());
        QVERIFY(within_a_pixel(lit_area(grab()).width(), 360 * ratio()));
    }

    void a_null_picture_changes_nothing() {
        QVERIFY(lit_area(grab()).isEmpty());  // black before any picture
        frame->draw_picture(QImage());
        QCOMPARE(frame->draws(), 0);
        QVERIFY(lit_area(grab()).isEmpty());
        frame->draw_picture(checkered(QSize(64, 48)));
        const QImage before = grab();
        frame->draw_picture(QImage());
        QCOMPARE(frame->draws(), 1);
        QCOMPARE(grab(), before);
        QCOMPARE(frame->picture().size(), QSize(64, 48));
    }
};

int main(int argc, char** argv) {
#ifdef VELMORA_SCALE
    qputenv("QT_SCALE_FACTOR", VELMORA_SCALE);
#endif
    QApplication application(argc, argv);
    PreviewFrameTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "preview_frame_tests.moc"
