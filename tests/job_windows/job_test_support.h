// What the job window tests share: a program folder with a language file whose every
// text names its own key, the test platform, driving modal dialogs, and list rows
// made from real files as Add makes them.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/test_platform.h"
#include "app/text_keys.h"

class CCheckListCtrl;

// "SECTION.key": the text every key has in the test language file.
std::string key_text(TextKey key);
inline std::string key_text(const char* section, const char* key) {
    return key_text(TextKey{section, key});
}

// A program folder (setting.ini, languages/keys.ini) and the test platform running
// from it; made fresh for each test.
class JobTestEnv {
public:
    JobTestEnv();
    ~JobTestEnv();
    std::string program_dir;
    std::string setting_path() const { return program_dir + "/setting.ini"; }
    // A fresh output folder (inside the program folder).
    std::string new_folder(const std::string& name) const;
    CTestPlatform& desktop() { return *test_platform; }

private:
    std::unique_ptr<CTestPlatform> test_platform;
};

// Runs action on the next visible modal dialog of type T (polled every 20 ms); the
// action runs inside that dialog's own event loop; a failed check in it closes the dialog.
template <class T>
void when_shown(std::function<void(T*)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
            // A failed check inside action returns early; the dialog must not hang the test.
            if (QTest::currentTestFailed() && dialog->isVisible()) {
                dialog->done(QDialog::Rejected);
            }
        }
    });
    poll->start(20);
}

// Appends a checked row for path as Add makes it: the file's facts read by the probe, kept
// in the row, and the texts shown from them. A file that does not open gives a row all
// the same (Add would have refused it), for files that change after they were added.
void add_list_row(CCheckListCtrl* list, const std::string& path);
