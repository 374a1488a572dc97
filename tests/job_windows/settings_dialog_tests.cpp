// The two settings dialogs on their own: how they open, the method buttons, the start
// buttons' checks and what they store, the folder picker, the writable-folder check.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_paths.h"
#include "app/profile_file.h"
#include "job_test_support.h"
#include "jobs/cut_settings_dlg.h"
#include "jobs/dialog_support.h"
#include "jobs/folder_test.h"
#include "jobs/job_request_builder.h"
#include "jobs/merge_settings_dlg.h"
#include "jobs/output_profiles.h"

namespace fs = std::filesystem;

namespace {

// fromStdString reads the bytes as UTF-8, so folder names with letters such as ü and ï compare
// equal to what the dialogs show.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Reads the whole file in binary mode so a test can check that its bytes are exactly what was
// written.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects every entry of a combo box in order, so a test can compare the whole offer against one
// expected list.
QStringList entries(QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
}

// These helpers look a control up by its numeric id and cast it. qobject_cast gives null on a
// wrong type, so combo and edit results can be QVERIFYed, while click dereferences at once.
template <class D>
QComboBox* combo(D* dialog, int id) {
    return qobject_cast<QComboBox*>(dialog->control(id));
}

template <class D>
QLineEdit* edit(D* dialog, int id) {
    return qobject_cast<QLineEdit*>(dialog->control(id));
}

template <class D>
void click(D* dialog, int id) {
    qobject_cast<QAbstractButton*>(dialog->control(id))->click();
}

// The lists each dialog greys out under its direct method. Tests walk these ids after each method
// button to check the enabled state. The merge set includes the codec and channel lists, 1064,
// 1069 and 1068.
constexpr int CUT_LISTS[] = {1105, 1190, 1191, 1065, 1192, 1197};
constexpr int MERGE_LISTS[] = {1105, 1063, 1065, 1066, 1067, 1070, 1068, 1064, 1069};

// The output formats both dialogs offer, in the order of their preset numbers; "Windos" is
// the label's spelling as the program has always shown it.
const QStringList FORMATS = {"MP4 - (MPEG4 AAC) MPEG4 (*.mp4)",  "MP4 - (H264 AAC) AVC(*.mp4)",
                             "AVI - Video Format (*.avi)",       "FLV - Flash Video (*.flv)",
                             "WMV - Windos Media Video (*.wmv)", "MOV - QuickTime Video(*.mov)",
                             "MKV - Matroska Video(*.mkv)"};
// Rates and sizes in the order both dialogs offer them, rising. Index 6 of SIZES is 1280*720,
// which the method-button test relies on.
const QStringList VIDEO_RATES = {"1500 kbps",  "2000 kbps",  "2500 kbps", "3000 kbps",
                                 "4000 kbps",  "5000 kbps",  "6000 kbps", "8000 kbps",
                                 "12000 kbps", "16000 kbps", "20000 kbps"};
const QStringList SIZES = {"320*240", "640*480",  "720*480",  "720*576",
                           "960*540", "1024*768", "1280*720", "1920*1080"};

}  // namespace

// init makes a new JobTestEnv for every test and cleanup drops it. Message boxes, folder answers
// and setting.ini therefore never carry over from one test to the next.
class SettingsDialogTests : public QObject {
    Q_OBJECT

    std::unique_ptr<JobTestEnv> env;

    // Runs dialog modally with test driving it; returns the dialog's result.
    template <class D>
    int run(D& dialog, std::function<void(D*)> test) {
        // The poll is armed before exec, which blocks; its timer then fires inside the dialog's
        // own event loop and hands the dialog to test.
        when_shown<D>(test);
        return dialog.exec();
    }

private slots:
    void init() { env = std::make_unique<JobTestEnv>(); }
    void cleanup() { env.reset(); }

    // Every list of both dialogs: its entries in order and the one selected on opening,
    // as the dialogs offered them when this was written (read once off the running
    // dialogs and checked by hand: rates and sizes rise, the formats are the seven
    // presets', a merge offers no audio rate under 64 kbps and lists 44100 Hz first).
    void lists_offer_their_entries_data() {
        // One row per list: which dialog, the control id, the entries expected in order, and the
        // entry selected on opening.
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("selected");
        QTest::newRow("cut format") << false << 1105 << FORMATS << FORMATS[0];
        QTest::newRow("cut video rate") << false << 1190 << VIDEO_RATES << "3000 kbps";
        QTest::newRow("cut size") << false << 1191 << SIZES << "320*240";
        // The first entry keeps the source's rate; its text comes from the language file,
        // which for these tests names its own key.
        QTest::newRow("cut frame rate")
            << false << 1065
            << QStringList{"JIEMIAN.ywjyy", "8.0 fps",    "10.0 fps", "12.0 fps", "14.985 fps",
                           "15.0 fps",      "23.975 fps", "24.0 fps", "25.0 fps", "29.97 fps",
                           "30.0 fps",      "50.0 fps",   "60.0 fps"}
            << "JIEMIAN.ywjyy";
        QTest::newRow("cut audio rate")
            << false << 1192 << QStringList{"32 kbps",  "64 kbps",  "96 kbps",  "128 kbps",
                                            "160 kbps", "192 kbps", "256 kbps", "320 kbps"}
            << "128 kbps";
        QTest::newRow("cut sample rate")
            << false << 1197 << QStringList{"22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz"}
            << "44100 Hz";
        QTest::newRow("merge format") << true << 1105 << FORMATS << FORMATS[0];
        QTest::newRow("merge video rate") << true << 1066 << VIDEO_RATES << "3000 kbps";
        QTest::newRow("merge size") << true << 1063 << SIZES << "320*240";
        // No entry keeps the source's rate: the files joined may each have their own.
        QTest::newRow("merge frame rate")
            << true << 1065
            << QStringList{"10.0 fps", "15.0 fps",  "20.0 fps", "23.975 fps", "24.0 fps",
                           "25.0 fps", "29.97 fps", "30.0 fps", "50.0 fps",   "60.0 fps"}
            << "29.97 fps";
        QTest::newRow("merge audio rate")
            << true << 1070 << QStringList{"64 kbps",  "96 kbps",  "128 kbps", "160 kbps",
                                           "192 kbps", "256 kbps", "320 kbps"}
            << "192 kbps";
        QTest::newRow("merge sample rate")
            << true << 1067 << QStringList{"44100 Hz", "48000 Hz", "22050 Hz", "32000 Hz"}
            << "44100 Hz";
        QTest::newRow("merge channels")
            << true << 1068 << QStringList{"1 Channel Mono", "2 Channel Stereo"}
            << "2 Channel Stereo";
        QTest::newRow("merge video codec") << true << 1064 << QStringList{"MPEG4"} << "MPEG4";
        QTest::newRow("merge audio codec") << true << 1069 << QStringList{"AAC"} << "AAC";
    }
    // The same generic lambda is instantiated once for each dialog type, so both dialogs share one
    // check.
    void lists_offer_their_entries() {
        QFETCH(bool, merge);
        QFETCH(int, id);
        QFETCH(QStringList, offered);
        QFETCH(QString, selected);
        auto check = [&](auto* d) {
            QComboBox* list = combo(d, id);
            QVERIFY(list);
            QCOMPARE(entries(list), offered);
            QCOMPARE(list->currentText(), selected);
            // Drop-down lists: nothing can be typed in.
            QVERIFY(!list->isEditable());
            // Rejecting ends exec; without it the test would wait on the open dialog.
            d->reject();
        };
        if (merge) {
            CMergeSettingsDialog dialog;
            run<CMergeSettingsDialog>(dialog, check);
        } else {
            CCutSettingsDialog dialog;
            run<CCutSettingsDialog>(dialog, check);
        }
    }

    void cut_dialog_opens_with_texts_direct_method_greyed_defaults_and_last_folder() {
        // The folder name has non-ASCII letters, so the path must survive setting.ini and the
        // UTF-8 conversion unchanged to match the folder field.
        const std::string folder = env->new_folder("last folder ünï");
        write_setting("PATH", "name", folder);
        CCutSettingsDialog dialog;
        // A name set before exec is what the name field, 1075, shows on opening.
        dialog.chosen_name = "holiday";
        const int result = run<CCutSettingsDialog>(dialog, [&](CCutSettingsDialog* d) {
            QCOMPARE(d->windowTitle(), q(key_text("APPLICATION", "name")));
            // Pairs of control id and JIEMIAN key. With the test language, each control's text
            // must read "JIEMIAN." followed by its key.
            const std::pair<int, const char*> texts[] = {
                {1259, "yzfa"}, {1189, "zjjq"}, {1007, "jjjq"}, {1260, "spgs"},  {1261, "spzl"},
                {1262, "spdx"}, {1263, "zl"},   {1264, "ypzl"}, {1265, "ypcyl"}, {1193, "zyzjjq"},
                {1266, "scml"}, {1076, "ll"},   {1267, "wjm"},  {1194, "ksjq1"}};
            for (const auto& [id, key] : texts)
                QCOMPARE(d->control(id)->property("text").toString(), q(key_text("JIEMIAN", key)));
            // Radio 1189 is the direct method, checked on opening, which is why every list in
            // CUT_LISTS starts greyed.
            QVERIFY(qobject_cast<QRadioButton*>(d->control(1189))->isChecked());
            for (int id : CUT_LISTS)
                QVERIFY2(!d->control(id)->isEnabled(), qPrintable(QString::number(id)));
            // The entries of every list: lists_offer_their_entries.
            QCOMPARE(combo(d, 1190)->currentText(), QString("3000 kbps"));
            QCOMPARE(combo(d, 1191)->currentText(), QString("320*240"));
            // Index 0 is the entry that keeps the source's frame rate; its text comes from the
            // language file rather than a number.
            QCOMPARE(combo(d, 1065)->currentIndex(), 0);
            QCOMPARE(combo(d, 1192)->currentText(), QString("128 kbps"));
            QCOMPARE(combo(d, 1197)->currentText(), QString("44100 Hz"));
            QCOMPARE(edit(d, 1003)->text(), q(folder));
            // The folder field is read-only, so a folder can only come from the setting or the
            // browse button.
            QVERIFY(edit(d, 1003)->isReadOnly());
            QCOMPARE(edit(d, 1075)->text(), QString("holiday"));
            QVERIFY(d->chosen_choices.direct_method);
            QCOMPARE(q(d->keep_source_text), q(key_text("JIEMIAN", "ywjyy")));
            // The method buttons grey and ungrey the lists; selections survive.
            combo(d, 1191)->setCurrentIndex(0);
            click(d, 1007);
            for (int id : CUT_LISTS) QVERIFY(d->control(id)->isEnabled());
            combo(d, 1191)->setCurrentIndex(6);
            click(d, 1189);
            for (int id : CUT_LISTS) QVERIFY(!d->control(id)->isEnabled());
            QCOMPARE(combo(d, 1191)->currentText(), QString("1280*720"));
            // Enter does nothing; Escape cancels.
            QTest::keyClick(edit(d, 1075), Qt::Key_Return);
            QVERIFY(d->isVisible());
            QTest::keyClick(edit(d, 1075), Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }

    // Each row: what the folder field holds, the message expected, whether OK follows.
    void cut_start_button_checks_folder_and_stores_choices_data() {
        // Each row sets what the folder field holds, the one message box expected (empty when
        // none), and whether the dialog is accepted.
        QTest::addColumn<QString>("folder_kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepted");
        // An empty field and a missing folder give the same language message. A path naming a file
        // gives FOLDER_NOT_WRITABLE_MESSAGE instead. Only a writable folder is accepted with no
        // box.
        QTest::newRow("empty field") << "empty" << q(key_text("TISHI", "mlbcz")) << false;
        QTest::newRow("missing folder") << "missing" << q(key_text("TISHI", "mlbcz")) << false;
        QTest::newRow("path names a file")
            << "file" << QString(FOLDER_NOT_WRITABLE_MESSAGE) << false;
        QTest::newRow("writable folder") << "folder" << QString() << true;
    }
    void cut_start_button_checks_folder_and_stores_choices() {
        QFETCH(QString, folder_kind);
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        const std::string folder = env->new_folder("out");
        std::string field;
        // For the "empty" row, no branch runs, so field stays an empty string.
        if (folder_kind == "missing") field = folder + "/nowhere";
        if (folder_kind == "file") {
            field = folder + "/a file.txt";
            // Writes a real file so the path exists but is not a folder.
            std::ofstream(field) << "x";
        }
        if (folder_kind == "folder") field = folder;
        CCutSettingsDialog dialog;
        dialog.chosen_name = "x";
        const int result = run<CCutSettingsDialog>(dialog, [&](CCutSettingsDialog* d) {
            edit(d, 1003)->setText(q(field));
            click(d, 1007);
            // Index 3 in FORMATS order is the FLV preset, which is why the profile below holds
            // FLV1 video and MP3 audio.
            combo(d, 1105)->setCurrentIndex(3);
            combo(d, 1190)->setCurrentText("20000 kbps");
            combo(d, 1191)->setCurrentText("720*576");
            combo(d, 1065)->setCurrentText("29.97 fps");
            combo(d, 1192)->setCurrentText("32 kbps");
            combo(d, 1197)->setCurrentText("22050 Hz");
            // The name carries slash, backslash, colon, asterisk, question mark, angle brackets,
            // bar and at-sign. The expected stored name "abcdefghij\"k" shows each of those is
            // removed while the double quote is kept.
            edit(d, 1075)->setText("a/b\\c:d*e?f<g>h|i@j\"k");
            click(d, 1194);
            // When the start button refused, the dialog is still visible; rejecting it here lets
            // exec return.
            if (d->isVisible()) d->reject();
        });
        QCOMPARE(result, int(accepted ? QDialog::Accepted : QDialog::Rejected));
        // The choices are taken before the folder check, so they are there either way, and
        // they stand for the profile the lists showed.
        const OutputChoices& c = dialog.chosen_choices;
        QVERIFY(!c.direct_method);
        QCOMPARE(c.preset_index, 3);
        // The profile is rebuilt from the stored choices, not read off the lists. For example,
        // "20000 kbps" becomes 20000000 and "720*576" becomes width 720 and height 576.
        QVERIFY(check_output_choices(c, JobLauncher::CUT, dialog.keep_source_text).ok());
        const OutputProfile p = output_profile_of(c, JobLauncher::CUT);
        QCOMPARE(p.video_codec_id, int32_t(AV_CODEC_ID_FLV1));
        QCOMPARE(p.audio_codec_id, int32_t(AV_CODEC_ID_MP3));
        QCOMPARE(p.video_bit_rate, 20000000);
        QCOMPARE(p.width, 720);
        QCOMPARE(p.height, 576);
        // The frame rate is parsed from the text "29.97 fps", so it is compared within a tolerance
        // instead of exactly.
        QVERIFY(std::abs(p.frame_rate - 29.97) < 0.01);
        QCOMPARE(p.audio_bit_rate, 32000);
        QCOMPARE(p.sample_rate, 22050);
        // The cut dialog has no channel list, yet the profile holds two channels.
        QCOMPARE(p.channels, 2);
        const auto& boxes = env->desktop().message_boxes;
        // On success, the chosen folder and the cleaned name are stored. On failure, exactly one
        // box with the expected text was shown.
        if (message.isEmpty()) {
            QVERIFY(boxes.empty());
            QCOMPARE(dialog.chosen_folder, folder);
            QCOMPARE(dialog.chosen_name, std::string("abcdefghij\"k"));
        } else {
            QCOMPARE(boxes.size(), size_t(1));
            QCOMPARE(q(boxes[0]), message);
        }
        // The check leaves nothing behind in the folder.
        QVERIFY(fs::is_empty(folder) || folder_kind == "file");
    }

    // The method button is never clicked here, so the direct method stays on. The greyed lists'
    // opening selections are still stored, and clearing the name replaces "clip" with an empty
    // name that is accepted.
    void direct_cut_start_stores_the_greyed_selections_and_empty_name_is_accepted() {
        const std::string folder = env->new_folder("out");
        CCutSettingsDialog dialog;
        dialog.chosen_name = "clip";
        const int result = run<CCutSettingsDialog>(dialog, [&](CCutSettingsDialog* d) {
            edit(d, 1003)->setText(q(folder));
            edit(d, 1075)->clear();
            click(d, 1194);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        const OutputChoices& c = dialog.chosen_choices;
        QVERIFY(c.direct_method);
        QCOMPARE(c.preset_index, 0);
        QCOMPARE(c.video_rate_text, std::string("3000 kbps"));
        QCOMPARE(c.frame_rate_text, key_text("JIEMIAN", "ywjyy"));
        // The first frame-rate entry keeps the source's rate.
        QCOMPARE(output_profile_of(c, JobLauncher::CUT).frame_rate, 0.0);
        QCOMPARE(dialog.chosen_name, std::string());
    }

    // test_folder_writable must leave a file already in the folder untouched, whatever its name.
    // Its bytes must be unchanged and it must remain the folder's only entry.
    void an_existing_file_with_the_old_fixed_test_name_survives_the_check() {
        const std::string folder = env->new_folder("out");
        const std::string precious = folder + "/jlewhqlhqwenqfwk.mp4";
        std::ofstream(precious) << "the user's own video";
        QVERIFY(test_folder_writable(folder));
        QCOMPARE(read_all(precious), std::string("the user's own video"));
        QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        // A missing folder, a path naming a file, and an empty string are each reported as not
        // writable.
        QVERIFY(!test_folder_writable(folder + "/nowhere"));
        QVERIFY(!test_folder_writable(precious));
        QVERIFY(!test_folder_writable(""));
    }

    void browse_retries_an_invalid_folder_and_stores_the_valid_one() {
        const std::string good = env->new_folder("chosen");
        auto& desktop = env->desktop();
        // The test platform's picker answers these in turn: first a folder that does not exist,
        // then a real one. A later pick with no answer left leaves the field as it was.
        desktop.folder_answers = {good + "/gone", good};
        CCutSettingsDialog dialog;
        run<CCutSettingsDialog>(dialog, [&](CCutSettingsDialog* d) {
            click(d, 1076);
            QCOMPARE(edit(d, 1003)->text(), q(good));
            // A cancelled pick changes nothing.
            click(d, 1076);
            QCOMPARE(edit(d, 1003)->text(), q(good));
            d->reject();
        });
        // Three picker openings: the invalid answer, the retry that brings the good folder, and
        // the second browse that changes nothing.
        QCOMPARE(desktop.folder_picker_titles,
                 std::vector<std::string>(3, "Please select output folder:"));
        // Only the invalid answer raised a box, and its text is fixed English rather than a
        // language key.
        QCOMPARE(desktop.message_boxes,
                 std::vector<std::string>{"The output folder name is invalid!"});
        // The valid pick is written to setting.ini at once, with no press of a start button. That
        // stored folder is why the merge dialog below opens with it.
        QCOMPARE(profile_read(env->setting_path(), "PATH", "name"), good);
        // The merge dialog opens with the folder picked in the cut dialog.
        CMergeSettingsDialog merge;
        run<CMergeSettingsDialog>(merge, [&](CMergeSettingsDialog* d) {
            QCOMPARE(edit(d, 1003)->text(), q(good));
            d->reject();
        });
    }

    void merge_dialog_opens_with_its_own_defaults() {
        CMergeSettingsDialog dialog;
        const int result = run<CMergeSettingsDialog>(dialog, [&](CMergeSettingsDialog* d) {
            QCOMPARE(d->windowTitle(), q(key_text("APPLICATION", "name")));
            // Control 1 is the merge dialog's start button; its text and tooltip come from the
            // same key.
            QCOMPARE(d->control(1)->property("text").toString(), q(key_text("JIEMIAN", "kshb")));
            QCOMPARE(d->control(1)->toolTip(), q(key_text("JIEMIAN", "kshb")));
            QCOMPARE(d->control(1256)->property("text").toString(), q(key_text("JIEMIAN", "zjhb")));
            QVERIFY(qobject_cast<QRadioButton*>(d->control(1256))->isChecked());
            for (int id : MERGE_LISTS) QVERIFY(!d->control(id)->isEnabled());
            // The codec and channel lists are hidden, but they still exist and hold their entries,
            // as the next comparisons show.
            for (int id : {1064, 1069, 1068}) QVERIFY(!d->control(id)->isVisible());
            QCOMPARE(combo(d, 1065)->currentText(), QString("29.97 fps"));
            QCOMPARE(combo(d, 1066)->currentText(), QString("3000 kbps"));
            QCOMPARE(combo(d, 1070)->currentText(), QString("192 kbps"));
            QCOMPARE(combo(d, 1067)->currentText(), QString("44100 Hz"));
            QCOMPARE(combo(d, 1063)->currentText(), QString("320*240"));
            QCOMPARE(combo(d, 1068)->currentText(), QString("2 Channel Stereo"));
            QCOMPARE(entries(combo(d, 1064)), QStringList{"MPEG4"});
            QCOMPARE(entries(combo(d, 1069)), QStringList{"AAC"});
            // The default merge name is the language text of a key, not a fixed string.
            QCOMPARE(edit(d, 1075)->text(), q(key_text("JIEMIAN", "hbhwj")));
            click(d, 1007);
            for (int id : MERGE_LISTS) QVERIFY(d->control(id)->isEnabled());
            click(d, 1256);
            for (int id : MERGE_LISTS) QVERIFY(!d->control(id)->isEnabled());
            // Enter in the name field does not press the default start button.
            edit(d, 1075)->setFocus();
            QTest::keyClick(edit(d, 1075), Qt::Key_Return);
            QVERIFY(d->isVisible());
            QVERIFY(env->desktop().message_boxes.empty());
            // Escape sent to the dialog itself rejects it.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }

    // No folder is set. The name check runs first, so the only box is the empty-name message and
    // no folder message follows.
    void merge_start_refuses_an_empty_name_before_the_folder_and_stores_nothing() {
        CMergeSettingsDialog dialog;
        run<CMergeSettingsDialog>(dialog, [&](CMergeSettingsDialog* d) {
            click(d, 1007);
            // Preset 6 is chosen, but the refused start stores nothing: the choices stay direct
            // with preset 0, as they were on opening.
            combo(d, 1105)->setCurrentIndex(6);
            edit(d, 1075)->clear();
            click(d, 1);
            QVERIFY(d->isVisible());
            d->reject();
        });
        QCOMPARE(env->desktop().message_boxes,
                 std::vector<std::string>{key_text("TISHI", "xsrwjm")});
        // The choices are still those the dialog opened with.
        QVERIFY(dialog.chosen_choices.direct_method);
        QCOMPARE(dialog.chosen_choices.preset_index, 0);
    }

    // Preset 6 decides the codecs. The stored codec texts are H.264 and VORBIS, and the profile
    // ids match, while the hidden video codec list still reads MPEG4.
    void merge_start_stores_the_preset_codecs_not_the_hidden_lists() {
        const std::string folder = env->new_folder("out");
        CMergeSettingsDialog dialog;
        const int result = run<CMergeSettingsDialog>(dialog, [&](CMergeSettingsDialog* d) {
            edit(d, 1003)->setText(q(folder));
            click(d, 1007);
            combo(d, 1105)->setCurrentIndex(6);
            combo(d, 1063)->setCurrentText("1280*720");
            combo(d, 1065)->setCurrentText("20.0 fps");
            // Index 0 of the channel list is mono, which gives channels 1 in the profile.
            combo(d, 1068)->setCurrentIndex(0);
            combo(d, 1070)->setCurrentText("64 kbps");
            combo(d, 1067)->setCurrentText("48000 Hz");
            // Colon and asterisk are removed from the name, leaving "joined".
            edit(d, 1075)->setText("joined:*");
            click(d, 1);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(combo(&dialog, 1064)->currentText(), QString("MPEG4"));
        QCOMPARE(dialog.video_codec_text, std::string("H.264"));
        QCOMPARE(dialog.audio_codec_text, std::string("VORBIS"));
        const OutputChoices& c = dialog.chosen_choices;
        QVERIFY(!c.direct_method);
        // A merge has no keep-source entry, so the check gets an empty keep-source text.
        QVERIFY(check_output_choices(c, JobLauncher::MERGE, {}).ok());
        const OutputProfile p = output_profile_of(c, JobLauncher::MERGE);
        QCOMPARE(p.video_codec_id, int32_t(AV_CODEC_ID_H264));
        QCOMPARE(p.audio_codec_id, int32_t(AV_CODEC_ID_VORBIS));
        QCOMPARE(p.width, 1280);
        QCOMPARE(p.height, 720);
        QCOMPARE(p.frame_rate, 20.0);
        QCOMPARE(p.channels, 1);
        QCOMPARE(p.audio_bit_rate, 64000);
        QCOMPARE(p.sample_rate, 48000);
        QCOMPARE(dialog.chosen_name, std::string("joined"));
        QVERIFY(env->desktop().message_boxes.empty());
    }

    void a_press_on_the_merge_dialogs_surface_moves_it() {
        CMergeSettingsDialog dialog;
        run<CMergeSettingsDialog>(dialog, [&](CMergeSettingsDialog* d) {
            const QPoint before = d->pos();
            // The grab point is 5 pixels in from the left and bottom edges, on the dialog's own
            // surface.
            const QPoint grab(5, d->height() - 5);
            QTest::mousePress(d, Qt::LeftButton, {}, grab);
            // The move event is built by hand so its buttons include the held left button during
            // the drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 30)),
                             QPointF(d->mapToGlobal(grab + QPoint(40, 30))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(d, &move);
            QTest::mouseRelease(d, Qt::LeftButton, {}, grab + QPoint(40, 30));
            // The dialog must move by exactly the drag offset of 40 by 30.
            QCOMPARE(d->pos(), before + QPoint(40, 30));
            d->reject();
        });
    }
};

// QTEST_MAIN makes the QApplication the dialogs need and runs each private slot, with init and
// cleanup around every test.
QTEST_MAIN(SettingsDialogTests)
#include "settings_dialog_tests.moc"
