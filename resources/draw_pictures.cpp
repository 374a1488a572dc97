// Draws the program's pictures into PNG files named by their resource id.
// Run under the offscreen platform: draw_pictures OUTPUT_FOLDER
// Shaped buttons keep pure white outside their shape (white is what the button
// cuts away); the slider thumb's top-left pixel is pure red (its transparent
// colour); the header check boxes stand on magenta.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>

namespace {

QString out_dir;

// Captions and symbols look white but are not pure white: pure white is cut out of
// a shaped button, and a click on a letter must still reach the button.
const QColor INK(250, 250, 250);

bool save(const QImage& image, int id) {
    const QString path = QDir(out_dir).filePath(QString("%1.png").arg(id));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage blank(int w, int h, QColor fill = Qt::white) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A rounded, shaded face with a caption and an optional symbol on its left.
enum class Symbol { None, Plus, Cross, Join, Convert };

void draw_symbol(QPainter& p, Symbol symbol, QRectF box) {
    p.setPen(QPen(INK, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (symbol) {
        case Symbol::Plus:
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        case Symbol::Cross:
            p.drawLine(QPointF(c.x() - r * 0.8, c.y() - r * 0.8),
                       QPointF(c.x() + r * 0.8, c.y() + r * 0.8));
            p.drawLine(QPointF(c.x() - r * 0.8, c.y() + r * 0.8),
                       QPointF(c.x() + r * 0.8, c.y() - r * 0.8));
            break;
        case Symbol::Join:
            p.drawRect(QRectF(c.x() - r, c.y() - r * 0.6, r * 0.9, r * 1.2));
            p.drawRect(QRectF(c.x() + r * 0.1, c.y() - r * 0.6, r * 0.9, r * 1.2));
            break;
        case Symbol::Convert: {
            QPolygonF arrow;
            arrow << QPointF(c.x() - r, c.y() - r * 0.35)
                  << QPointF(c.x() + r * 0.1, c.y() - r * 0.35)
                  << QPointF(c.x() + r * 0.1, c.y() - r * 0.8) << QPointF(c.x() + r, c.y())
                  << QPointF(c.x() + r * 0.1, c.y() + r * 0.8)
                  << QPointF(c.x() + r * 0.1, c.y() + r * 0.35)
                  << QPointF(c.x() - r, c.y() + r * 0.35);
            p.setPen(Qt::NoPen);
            p.setBrush(INK);
            p.drawPolygon(arrow);
            break;
        }
        case Symbol::None:
            break;
    }
}

QImage face_button(int w, int h, QColor top, QColor bottom, const QString& caption, Symbol symbol,
                   int font_px) {
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(1.5, 1.5, w - 3, h - 3);
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    p.setBrush(shade);
    p.setPen(QPen(bottom.darker(140), 1.5));
    p.drawRoundedRect(body, h / 4.0, h / 4.0);
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(font_px);
    p.setFont(font);
    QRectF text_box = body;
    if (symbol != Symbol::None) {
        const double s = h * 0.36;
        draw_symbol(p, symbol, QRectF(body.left() + h * 0.22, body.center().y() - s / 2, s, s));
        text_box.setLeft(body.left() + h * 0.22 + s + 3);
    }
    p.setPen(INK);
    p.drawText(text_box, Qt::AlignCenter, caption);
    return image;
}

// A round face with a symbol, for the small buttons under the preview.
QImage round_button(int w, int h, QColor colour, void (*symbol)(QPainter&, QRectF)) {
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = std::min(w, h) - 3;
    const QRectF circle((w - d) / 2, (h - d) / 2, d, d);
    QLinearGradient shade(circle.topLeft(), circle.bottomLeft());
    shade.setColorAt(0, colour.lighter(130));
    shade.setColorAt(1, colour);
    p.setBrush(shade);
    p.setPen(QPen(colour.darker(150), 1.5));
    p.drawEllipse(circle);
    symbol(p, circle.adjusted(d * 0.25, d * 0.25, -d * 0.25, -d * 0.25));
    return image;
}

void play_symbol(QPainter& p, QRectF box) {
    QPolygonF triangle;
    triangle << QPointF(box.left() + box.width() * 0.15, box.top())
             << QPointF(box.right(), box.center().y())
             << QPointF(box.left() + box.width() * 0.15, box.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawPolygon(triangle);
}

// A bracket and an arrow pointing into it: the start or the end of the range.
void mark_symbol(QPainter& p, QRectF box, bool start) {
    p.setPen(QPen(INK, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const double bx = start ? box.left() + 1 : box.right() - 1;
    const double lip = start ? 3 : -3;
    QPolygonF bracket;
    bracket << QPointF(bx + lip, box.top()) << QPointF(bx, box.top()) << QPointF(bx, box.bottom())
            << QPointF(bx + lip, box.bottom());
    p.drawPolyline(bracket);
    const double tip = start ? box.left() + 4 : box.right() - 4;
    const double tail = start ? box.right() : box.left();
    p.drawLine(QPointF(tail, box.center().y()), QPointF(tip, box.center().y()));
    const double head = start ? 3.5 : -3.5;
    p.drawLine(QPointF(tip, box.center().y()), QPointF(tip + head, box.center().y() - 3.5));
    p.drawLine(QPointF(tip, box.center().y()), QPointF(tip + head, box.center().y() + 3.5));
}

void start_symbol(QPainter& p, QRectF box) {
    mark_symbol(p, box, true);
}
void end_symbol(QPainter& p, QRectF box) {
    mark_symbol(p, box, false);
}

// An open folder: the Open file button.
QImage open_button(int w, int h) {
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back(214, 160, 40);
    const QColor front(244, 196, 72);
    p.setPen(QPen(back.darker(150), 1.2));
    p.setBrush(back);
    QPainterPath folder;
    folder.moveTo(4, 9);
    folder.lineTo(18, 9);
    folder.lineTo(22, 13);
    folder.lineTo(w - 8, 13);
    folder.lineTo(w - 8, h - 5);
    folder.lineTo(4, h - 5);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setBrush(INK);
    p.drawRect(QRectF(9, 16, w - 22, 10));
    p.setBrush(front);
    QPolygonF flap;
    flap << QPointF(10, 20) << QPointF(w - 3, 20) << QPointF(w - 8, h - 5) << QPointF(4, h - 5);
    p.drawPolygon(flap);
    return image;
}

// The slider's track: a groove across the whole width with rounded ends, so that
// every column shows which of the two channel pictures was drawn there. The slider
// stretches the middle to its width and keeps the ends (its first and last 10
// columns) as they are, so the rounding stays round at any width.
QImage channel(QColor groove) {
    const int w = 620;
    const int h = 20;
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(groove.darker(125));
    p.drawRoundedRect(QRectF(0, 6, w, 8), 4, 4);
    p.setBrush(groove);
    p.drawRoundedRect(QRectF(1, 7, w - 2, 6), 3, 3);
    p.setBrush(groove.lighter(120));
    p.drawRoundedRect(QRectF(3, 7, w - 6, 2), 1, 1);
    return image;
}

// 23 by 11, pure red around the shape: the slider draws red as transparent.
QImage thumb() {
    QImage image = blank(23, 11, QColor(255, 0, 0));
    QPainter p(&image);
    QPolygon shape;
    shape << QPoint(2, 0) << QPoint(20, 0) << QPoint(20, 6) << QPoint(11, 10) << QPoint(2, 6);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(90, 90, 96));
    p.drawPolygon(shape);
    p.setPen(QColor(170, 170, 176));
    p.drawLine(4, 1, 18, 1);
    return image;
}

// Three 16-pixel images on magenta: empty, unchecked box, checked box.
QImage header_boxes() {
    QImage image = blank(48, 16, QColor(255, 0, 255));
    QPainter p(&image);
    for (int i = 1; i <= 2; ++i) {
        const int x = i * 16;
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(x + 2, 2, 11, 11);
    }
    p.setPen(QPen(QColor(20, 120, 20), 2));
    p.drawLine(32 + 4, 8, 32 + 7, 11);
    p.drawLine(32 + 7, 11, 32 + 12, 4);
    return image;
}

// The program icon: a film strip with a cut mark.
QImage icon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 40, 80), 1));
    p.setBrush(QColor(40, 90, 170));
    p.drawRoundedRect(QRectF(2.5, 5.5, 27, 21), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int x = 5; x < 28; x += 5) {
        p.drawRect(QRectF(x, 7, 3, 2.5));
        p.drawRect(QRectF(x, 23, 3, 2.5));
    }
    p.setBrush(QColor(250, 200, 60));
    p.drawRect(QRectF(6, 11, 9, 10));
    p.setBrush(QColor(120, 200, 255));
    p.drawRect(QRectF(17, 11, 9, 10));
    p.setPen(QPen(QColor(230, 40, 40), 2, Qt::DashLine));
    p.drawLine(QPointF(16, 2), QPointF(16, 30));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    out_dir = QString::fromLocal8Bit(argv[1]);
    const QColor green_top(112, 196, 96), green_bottom(46, 140, 52);
    const QColor blue_top(92, 156, 230), blue_bottom(30, 90, 180);
    const QColor red_top(236, 110, 96), red_bottom(184, 48, 40);
    const QColor orange_top(250, 176, 80), orange_bottom(214, 116, 20);
    bool ok = true;
    ok &= save(face_button(100, 56, green_top, green_bottom, "Add", Symbol::Plus, 17), 178);
    ok &= save(face_button(92, 37, blue_top, blue_bottom, "Convert", Symbol::Convert, 14), 186);
    ok &= save(open_button(55, 40), 254);
    ok &= save(face_button(100, 56, orange_top, orange_bottom, "Merge", Symbol::Join, 15), 295);
    ok &= save(face_button(100, 56, red_top, red_bottom, "Delete", Symbol::Cross, 15), 331);
    ok &= save(channel(QColor(178, 178, 178)), 306);
    ok &= save(channel(QColor(60, 130, 230)), 307);
    ok &= save(thumb(), 308);
    ok &= save(round_button(34, 32, QColor(40, 150, 70), play_symbol), 326);
    ok &= save(round_button(34, 32, QColor(40, 110, 200), start_symbol), 320);
    ok &= save(round_button(34, 32, QColor(40, 110, 200), end_symbol), 321);
    ok &= save(header_boxes(), 292);
    ok &= save(icon(), 266);
    return ok ? 0 : 1;
}
