// The file list's check boxes and the check box in the first column's header.
#include <QtTest>

#include "controls/check_list_ctrl.h"

class CheckListTests : public QObject {
    Q_OBJECT

    CCheckListCtrl* list = nullptr;

    // Clicks 20 pixels into the column's section, halfway down the header's viewport; each column
    // is 80 wide, so the point stays inside the section.
    void click_header(int column) {
        CCheckHeadCtrl* head = list->header_ctrl();
        const QPoint at(head->sectionViewportPosition(column) + 20, head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    }

    // What a click on a row's box does: the view writes the check state.
    void set_row_checked(int row, bool checked) {
        // Writes the check state through the model with Qt::CheckStateRole, the same path a click
        // on the row's box takes, so the header reacts as it would to the user.
        list->model()->setData(list->model()->index(row, 0), checked ? Qt::Checked : Qt::Unchecked,
                               Qt::CheckStateRole);
    }

    // Row state images in row order, compared against whole four-row vectors.
    QVector<int> states() const {
        QVector<int> all;
        for (int row = 0; row < list->rowCount(); ++row) {
            all.append(list->row_state_image(row));
        }
        return all;
    }

    int header_image() const { return list->header_ctrl()->item_image(0); }

private slots:
    // The header items exist before init_check_header runs; the four rows come afterwards and are
    // each explicitly unchecked, so every test starts with nothing checked.
    void init() {
        list = new CCheckListCtrl;
        list->setColumnCount(6);
        for (int c = 0; c < 6; ++c) {
            list->setHorizontalHeaderItem(c, new QTableWidgetItem(QString("column %1").arg(c)));
            list->setColumnWidth(c, 80);
        }
        list->resize(560, 200);
        QVERIFY(list->init_check_header());
        for (int row = 0; row < 4; ++row) {
            list->insert_checked_row(row);
            list->item(row, 0)->setText(QString("file %1").arg(row));
            set_row_checked(row, false);
        }
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
    }

    void cleanup() {
        delete list;
        list = nullptr;
    }

    void header_starts_unchecked() { QCOMPARE(header_image(), STATE_UNCHECKED); }

    // The header box toggles: the first click checks all four rows and the header, and the second
    // unchecks them all.
    void header_click_checks_then_clears_every_row() {
        click_header(0);
        QCOMPARE(states(), QVector<int>(4, STATE_CHECKED));
        QCOMPARE(header_image(), STATE_CHECKED);
        click_header(0);
        QCOMPARE(states(), QVector<int>(4, STATE_UNCHECKED));
        QCOMPARE(header_image(), STATE_UNCHECKED);
    }

    void one_unchecked_row_unchecks_the_header() {
        click_header(0);
        set_row_checked(2, false);
        QCOMPARE(header_image(), STATE_UNCHECKED);
        set_row_checked(2, true);
        QCOMPARE(header_image(), STATE_CHECKED);
    }

    // Rows 0 to 2 are checked and row 3 is not, so the header stays unchecked. Once row 3 has no
    // box, the next check-state write, re-checking row 0, leaves every boxed row checked, and the
    // header becomes checked.
    void row_without_a_box_counts_as_checked() {
        for (int row = 0; row < 3; ++row) {
            set_row_checked(row, true);
        }
        QCOMPARE(header_image(), STATE_UNCHECKED);
        list->set_row_state_image(3, STATE_NO_BOX);
        QCOMPARE(list->row_state_image(3), STATE_NO_BOX);
        set_row_checked(0, true);
        QCOMPARE(header_image(), STATE_CHECKED);
    }

    // Only column 0's section carries the box; a click on column 3 leaves rows and header
    // unchanged.
    void other_columns_check_nothing() {
        set_row_checked(1, true);
        const QVector<int> before = states();
        click_header(3);
        QCOMPARE(states(), before);
        QCOMPARE(header_image(), STATE_UNCHECKED);
    }

    // The header image is forced to unchecked while every row is checked; a text edit in column 2
    // must leave that image as it is.
    void text_changes_leave_the_header_alone() {
        click_header(0);
        list->header_ctrl()->set_item_image(0, STATE_UNCHECKED);
        list->item(1, 2)->setText("changed");
        QCOMPARE(header_image(), STATE_UNCHECKED);
    }

    // Pure magenta (255, 0, 255) must appear nowhere in the grabbed header. Strongly green pixels
    // are counted as the checked box's tick.
    void header_box_is_drawn_without_its_magenta() {
        click_header(0);
        const QImage header = list->header_ctrl()->grab().toImage();
        int green = 0;
        for (int y = 0; y < header.height(); ++y) {
            for (int x = 0; x < header.width(); ++x) {
                const QColor c = header.pixelColor(x, y);
                QVERIFY2(!(c.red() == 255 && c.green() == 0 && c.blue() == 255),
                         "magenta shows through");
                green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
            }
        }
        QVERIFY2(green > 0, "the checked box's tick is not drawn");
    }

    // Before init_check_header, a click on column 0 leaves the row unchecked. Two calls in a row
    // both return true, and afterwards the same click checks the row.
    void header_waits_for_its_set_up() {
        CCheckListCtrl fresh;
        fresh.setColumnCount(2);
        fresh.insert_checked_row(0);
        fresh.set_row_state_image(0, STATE_UNCHECKED);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        CCheckHeadCtrl* head = fresh.header_ctrl();
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                          QPoint(head->sectionViewportPosition(0) + 10, head->height() / 2));
        QCOMPARE(fresh.row_state_image(0), STATE_UNCHECKED);
        QVERIFY(fresh.init_check_header());
        QVERIFY(fresh.init_check_header());
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                          QPoint(head->sectionViewportPosition(0) + 10, head->height() / 2));
        QCOMPARE(fresh.row_state_image(0), STATE_CHECKED);
    }
};

QTEST_MAIN(CheckListTests)
#include "check_list_tests.moc"
