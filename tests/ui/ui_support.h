// A main window running from a temporary program folder, with the test platform
// answering its pickers.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/test_platform.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"
#include "preview/preview_frame.h"

// Full path of a test medium.
std::string fixture(const std::string& name);

// Texts of the test language file.
constexpr char TEXT_CANNOT_READ[] = "Cannot read";
constexpr char TEXT_NOT_VIDEO[] = "is not a video.";
constexpr char TEXT_READY[] = "Ready";
constexpr char TEXT_MEDIA_FILES[] = "Media files";
constexpr char TEXT_ALL_FILES[] = "All files";
constexpr char TEXT_NO_PICTURE[] = "No picture here";
constexpr char TEXT_KEY_PICTURE[] = "[key]";
constexpr char TEXT_COPY_BEGINS[] = "Copy from %1, %2 s early";
constexpr char TEXT_COPY_AT_START[] = "Copy from the start";

class WindowUnderTest {
public:
    WindowUnderTest();
    ~WindowUnderTest();

    QTemporaryDir dir;
    std::unique_ptr<CTestPlatform> desktop;
    std::unique_ptr<CMainWindow> window;

    // Where the program once kept its still: nothing is written there now.
    std::string still_path() const;
    std::string program_folder() const;

    // Chooses `paths` in the next file dialog and presses `button`; returns once the
    // preview shows the picture of the last position asked for.
    void add(const std::vector<std::string>& paths, int button = IDC_OPEN_FILE);
    // Handles events until the newest preview picture asked for has come back.
    bool wait_for_preview() const;
    void select_tab(int tab) const { control<QTabBar>(IDC_MODE_TAB)->setCurrentIndex(tab); }
    void click(int button) const { control<QPushButton>(button)->click(); }

    template <class T>
    T* control(int id) const {
        return qobject_cast<T*>(window->control(id));
    }
    CCheckListCtrl* list() const { return control<CCheckListCtrl>(IDC_FILE_LIST); }
    CBitmapSlider* slider() const { return control<CBitmapSlider>(IDC_SLIDER); }
    CPreviewFrame* frame() const { return control<CPreviewFrame>(IDC_PREVIEW); }
    QString text(int id) const;
    void set_text(int id, const QString& text) const { control<QLineEdit>(id)->setText(text); }
    QStringList row(int r) const;
};

// The bytes of a file; empty when it cannot be read.
QByteArray file_bytes(const std::string& path);

// The picture the preview frame shows, as drawn on the screen, without the bars
// around it; the whole frame while it shows no picture.
QImage shown(CPreviewFrame* frame);

// The number a picture of numbered.mp4 and its kin carries (tests/fixtures/
// extra_identity.sh), read as picture_numbers reads a decode: the picture scaled to
// 320x240 gray, the middle rows of each 80-row band taken as the base-16 digit d of
// level 16 + 14 * d, lowest first. -1 when a band is not flat at a digit's level, so a
// picture of some other file never passes for a number.
int picture_number(const QImage& picture);
