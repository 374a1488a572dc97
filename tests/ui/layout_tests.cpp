// The main window's layout at its smallest size and at 1920x1080, in both modes and in
// the shipped languages: every control whole, inside the window and clear of the
// others; the preview, the list and the slider take the room; the action buttons keep
// to the right edge.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "app/app_paths.h"
#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/test_platform.h"
#include "controls/bitmap_slider.h"
#include "controls/control_button.h"

namespace {

constexpr QSize SMALLEST(775, 567);
constexpr QSize FULL_HD(1920, 1080);

// The controls of each mode as the user sees them once a file is loaded (Add is then
// hidden).
const QList<int> CUT_CONTROLS = {
    IDC_MODE_TAB,   IDC_PREVIEW,      IDC_SLIDER,      IDC_SLIDER_FRAME,
    IDC_OPEN_FILE,  IDC_PLAY,         IDC_START_POINT, IDC_END_POINT,
    IDC_TIME_LABEL, IDC_START_LABEL,  IDC_START_TIME,  IDC_END_LABEL,
    IDC_END_TIME,   IDC_LENGTH_LABEL, IDC_LENGTH_TEXT, IDC_CONVERT};
const QList<int> MERGE_CONTROLS = {IDC_MODE_TAB, IDC_FILE_LIST, IDC_ADD_FILE, IDC_DELETE,
                                   IDC_MERGE};

QString name_of(QWidget* w) {
    const QVariant id = w->property("controlId");
    return id.isValid() ? QString::number(id.toInt()) : w->objectName();
}

QString describe(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class LayoutTests : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<CTestPlatform> desktop;
    std::unique_ptr<CMainWindow> window;

    QWidget* control(int id) const { return window->control(id); }
    QRect place(QWidget* w) const { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); }
    QRect place(int id) const { return place(control(id)); }

    // The window as the program opens it, in a program folder of its own that uses the
    // shipped language file `language`.
    void open_window(const QString& language) {
        const QString folder = dir.path();
        QDir().mkpath(folder + "/languages");
        std::ofstream((folder + "/" + PORTABLE_MARKER).toStdString());
        std::ofstream((folder + "/setting.ini").toStdString())
            << "[LANGUAGE]\nfile=" << language.toStdString() << "\n";
        QFile::remove(folder + "/languages/" + language);
        QVERIFY(QFile::copy(QString(VELMORA_SOURCE_DIR) + "/languages/" + language,
                            folder + "/languages/" + language));
        desktop = std::make_unique<CTestPlatform>((folder + "/velmora").toStdString());
        set_platform(desktop.get());
        window = std::make_unique<CMainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The texts a loaded file puts into the time label and the length.
    void fill_texts() {
        qobject_cast<QLabel*>(control(IDC_TIME_LABEL))->setText("00:00:12.888 / 01:59:24.000");
        qobject_cast<QLabel*>(control(IDC_LENGTH_TEXT))->setText("01:02:03.456");
    }

    // Visible controls of the window: each inside the window, none over another except
    // the slider's frame around its own buttons and labels, and none narrower or lower
    // than it needs to show itself whole (an image button: its picture).
    void check_controls_apart(const QList<int>& ids) {
        QList<QWidget*> widgets;
        for (int id : ids) {
            widgets.append(control(id));
        }
        // The note where a copy would begin, with a text of the length it has.
        if (auto* note = window->findChild<QLabel*>("copy_note");
            note && note->isVisibleTo(window.get())) {
            note->setText("a copy begins at key picture 00:00:04.960 (0.54 s before your start)");
            widgets.append(note);
        }
        QApplication::processEvents();
        const QRect client(QPoint(0, 0), window->size());
        for (QWidget* wa : widgets) {
            QVERIFY2(wa->isVisibleTo(window.get()), qPrintable(name_of(wa) + " hidden"));
            const QRect ra = place(wa);
            QVERIFY2(client.contains(ra), qPrintable(name_of(wa) + " at " + describe(ra)));
            if (qobject_cast<CControlButton*>(wa) && !wa->mask().isEmpty()) {
                QVERIFY2(wa->rect().contains(wa->mask().boundingRect()),
                         qPrintable(name_of(wa) + " cuts its picture"));
            } else {
                const QSize needs = wa->minimumSizeHint().expandedTo(wa->minimumSize());
                QVERIFY2(ra.width() >= needs.width() && ra.height() >= needs.height(),
                         qPrintable(name_of(wa) + " squeezed to " + describe(ra)));
                if (auto* label = qobject_cast<QLabel*>(wa); label && !label->wordWrap()) {
                    QVERIFY2(ra.width() >= label->sizeHint().width(),
                             qPrintable(name_of(wa) + " cuts its text: " + describe(ra)));
                }
            }
            for (QWidget* wb : widgets) {
                if (wa >= wb || wa->isAncestorOf(wb) || wb->isAncestorOf(wa)) {
                    continue;
                }
                QVERIFY2(!ra.intersects(place(wb)),
                         qPrintable(name_of(wa) + " " + describe(ra) + " over " + name_of(wb) +
                                    " " + describe(place(wb))));
            }
        }
    }

private slots:
    void cleanup() {
        window.reset();
        set_platform(nullptr);
        desktop.reset();
    }

    void controls_stay_whole_and_apart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"english.ini", "chinese_simplified.ini"}) {
            for (int tab : {0, 1}) {
                for (QSize size : {SMALLEST, FULL_HD}) {
                    QTest::addRow("%s, %s, %dx%d", language, tab == 0 ? "cut" : "merge",
                                  size.width(), size.height())
                        << QString(language) << tab << size;
                }
            }
        }
    }
    void controls_stay_whole_and_apart() {
        QFETCH(QString, language);
        QFETCH(int, tab);
        QFETCH(QSize, size);
        open_window(language);
        // A file loaded: the length shows and Add is hidden, as after adding one.
        window->cut_source_path = "/videos/clip.mp4";
        qobject_cast<QTabBar*>(control(IDC_MODE_TAB))->setCurrentIndex(1);
        qobject_cast<QTabBar*>(control(IDC_MODE_TAB))->setCurrentIndex(tab);
        fill_texts();
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QApplication::processEvents();
        check_controls_apart(tab == 0 ? CUT_CONTROLS : MERGE_CONTROLS);
    }

    // What takes the room: the preview (cut) or the list (merge) grows both ways; the
    // slider and its frame widen with the window; the action button keeps to the right
    // edge of the preview or the list, the tab and the other buttons to the left.
    void the_room_goes_to_the_preview_and_the_list_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("action");
        QTest::newRow("cut") << 0 << IDC_PREVIEW << IDC_CONVERT;
        QTest::newRow("merge") << 1 << IDC_FILE_LIST << IDC_MERGE;
    }
    void the_room_goes_to_the_preview_and_the_list() {
        QFETCH(int, tab);
        QFETCH(int, area);
        QFETCH(int, action);
        open_window("english.ini");
        qobject_cast<QTabBar*>(control(IDC_MODE_TAB))->setCurrentIndex(1);
        qobject_cast<QTabBar*>(control(IDC_MODE_TAB))->setCurrentIndex(tab);
        QCOMPARE(window->size(), SMALLEST);
        QApplication::processEvents();  // the mode's layout
        const QRect small_area = place(area);
        const QRect small_slider = place(IDC_SLIDER);
        const QList<int> fixed = {IDC_CONVERT,  IDC_MERGE,  IDC_OPEN_FILE, IDC_PLAY,
                                  IDC_ADD_FILE, IDC_DELETE, IDC_MODE_TAB};
        QMap<int, QSize> small_sizes;
        for (int id : fixed) {
            small_sizes[id] = control(id)->size();
        }
        window->resize(FULL_HD);
        QTRY_COMPARE(window->size(), FULL_HD);
        const QRect big_area = place(area);
        QCOMPARE(big_area.width() - small_area.width(), FULL_HD.width() - SMALLEST.width());
        QCOMPARE(big_area.height() - small_area.height(), FULL_HD.height() - SMALLEST.height());
        QCOMPARE(big_area.topLeft(), small_area.topLeft());
        // The action button stays at the right edge of the area, at its own size.
        QCOMPARE(place(action).right(), big_area.right());
        for (int id : fixed) {
            QCOMPARE(control(id)->size(), small_sizes[id]);
        }
        QCOMPARE(place(IDC_MODE_TAB).topLeft(), QPoint(16, 9));
        if (tab == 0) {
            // The slider and its frame run under the whole preview.
            const QRect slider = place(IDC_SLIDER);
            const QRect frame = place(IDC_SLIDER_FRAME);
            QCOMPARE(slider.width() - small_slider.width(), FULL_HD.width() - SMALLEST.width());
            QVERIFY(slider.left() >= big_area.left() && slider.left() - big_area.left() <= 4);
            QVERIFY(slider.right() <= big_area.right() && big_area.right() - slider.right() <= 4);
            QCOMPARE(frame.left(), big_area.left());
            QCOMPARE(frame.right(), big_area.right());
            // Inside the frame's one-pixel border.
            QVERIFY(place(IDC_OPEN_FILE).left() - big_area.left() <= 2);
            // The slider's positions spread over its new width.
            auto* s = qobject_cast<CBitmapSlider*>(control(IDC_SLIDER));
            QCOMPARE(s->pos_to_pixel(s->get_max()), slider.width() - 4 - 12);
        } else {
            QCOMPARE(place(IDC_ADD_FILE).left(), big_area.left());
            // The buttons sit right under the list.
            QVERIFY2(place(IDC_MERGE).top() - big_area.bottom() <= 16,
                     qPrintable(describe(big_area) + " " + describe(place(IDC_MERGE))));
        }
    }

    void the_smallest_size_holds_and_the_window_maximizes() {
        open_window("english.ini");
        QCOMPARE(window->minimumSize(), SMALLEST);
        window->resize(500, 300);
        QApplication::processEvents();
        QCOMPARE(window->size(), SMALLEST);
        QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        const QRect preview_before = place(IDC_PREVIEW);
        window->showMaximized();
        const QSize screen = window->screen()->availableGeometry().size();
        QTRY_VERIFY(window->isMaximized());
        QTRY_COMPARE(window->frameGeometry().size(), screen);
        QVERIFY(window->width() > SMALLEST.width());
        QCOMPARE(place(IDC_PREVIEW).width() - preview_before.width(),
                 window->width() - SMALLEST.width());
    }
};

QTEST_MAIN(LayoutTests)
#include "layout_tests.moc"
