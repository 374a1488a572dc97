// The velmora program itself: it stays up under the offscreen platform until asked
// to close, closes cleanly, and says in one line what to do without a display; its
// command line adds files on start and answers --version without a display.
#include <QProcess>
#include <QtTest>

#include "app/program_arguments.h"

namespace {

// Copies the test's own environment but removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so a
// started program finds no X11 or Wayland display and no forced Qt platform.
QProcessEnvironment without_display() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(name);
    }
    return env;
}

}  // namespace

class ProgramTests : public QObject {
    Q_OBJECT

private slots:
    // The offscreen platform lets the program start with no display. The 2-second wait must time
    // out, which proves the program is still running. terminate() then sends SIGTERM, and the
    // program must end with a normal exit and code 0, meaning it handled the request rather than
    // being killed by it.
    void stays_up_until_closed_and_closes_cleanly() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(VELMORA_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        // If the program ends within 2 seconds, this wait returns true and the test fails, showing
        // the program's standard error.
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        program.terminate();  // as a desktop session's close request arrives
        QVERIFY(program.waitForFinished(20000));
        // NormalExit means main returned; a process killed by the signal would report CrashExit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    }

    // With no display, the program must stop by itself with exit code 1 and print one line to
    // standard error that names xvfb-run.
    void without_a_display_says_so_in_one_line() {
        QProcess program;
        program.setProcessEnvironment(without_display());
        program.start(VELMORA_PROGRAM, {});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(program.readAllStandardError());
        // Counting newlines enforces the one-line rule: a second line fails, and so does a message
        // that lacks its closing newline.
        QCOMPARE(message.count('\n'), 1);
        QVERIFY(message.contains("xvfb-run"));
    }

    // Both programs are run with --version and no display. Each must exit 0 and print exactly its
    // own name, a blank and VELMORA_VERSION, ending in a newline.
    void version_is_answered_without_a_display() {
        const struct {
            const char* program;
            const char* answer;
        } cases[] = {
            {VELMORA_PROGRAM, "velmora " VELMORA_VERSION "\n"},
            {VELMORA_CLI_PROGRAM, "velmora-cli " VELMORA_VERSION "\n"},
        };
        for (const auto& c : cases) {
            QProcess program;
            program.setProcessEnvironment(without_display());
            program.start(c.program, {"--version"});
            QVERIFY(program.waitForFinished(20000));
            QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
            QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), QString(c.answer));
        }
    }

    // Each row gives the arguments, the files expected after resolving them against "/work dir",
    // the unknown option reported, and the two flags. Relative names get the folder prefixed,
    // absolute names stay as they are, and order is kept.
    void command_line_files_and_options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("print_rows");
        QTest::newRow("none") << QStringList{} << QStringList{} << "" << false << false;
        QTest::newRow("relative and absolute, in order")
            << QStringList{"b c.mp4", "/abs/a.mkv", "sub/d.avi"}
            << QStringList{"/work dir/b c.mp4", "/abs/a.mkv", "/work dir/sub/d.avi"} << "" << false
            << false;
        // After "--", every argument is a file, even "--version"; the option before it still sets
        // print_rows.
        QTest::newRow("after -- a dash is a file")
            << QStringList{"--print-rows-and-quit", "--", "--version", "-x.mp4"}
            << QStringList{"/work dir/--version", "/work dir/-x.mp4"} << "" << false << true;
        QTest::newRow("version among files")
            << QStringList{"a.mp4", "--version"} << QStringList{"/work dir/a.mp4"} << "" << true
            << false;
        // Only the first unknown option is reported, not --other, and files after it are still
        // read.
        QTest::newRow("unknown option is named, files still read")
            << QStringList{"--frobnicate", "a.mp4", "--other"} << QStringList{"/work dir/a.mp4"}
            << "--frobnicate" << false << false;
        QTest::newRow("a lone dash is a file name")
            << QStringList{"-"} << QStringList{"/work dir/-"} << "" << false << false;
    }
    // Converts the row's arguments to std::string, reads them with "/work dir" as the working
    // folder, and compares every field of the result.
    void command_line_files_and_options() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QString, unknown);
        QFETCH(bool, version);
        QFETCH(bool, print_rows);
        std::vector<std::string> given;
        for (const QString& a : arguments) given.push_back(a.toStdString());
        const ProgramArguments read = read_program_arguments(given, "/work dir");
        QStringList read_files;
        for (const std::string& f : read.files) read_files << QString::fromStdString(f);
        QCOMPARE(read_files, files);
        QCOMPARE(QString::fromStdString(read.unknown_option), unknown);
        QCOMPARE(read.show_version, version);
        QCOMPARE(read.print_rows_and_quit, print_rows);
    }

    // One file on the command line is loaded in cut mode; a name relative to the working
    // folder is found there. An option the program does not know is refused.
    void one_start_file_opens_in_cut_mode() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        // With the fixture folder as the working directory, the relative name h264_aac.mp4 must be
        // reported as its full path there.
        program.setWorkingDirectory(VELMORA_FIXTURE_DIR);
        program.start(VELMORA_PROGRAM, {PRINT_ROWS_AND_QUIT, "h264_aac.mp4"});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        const QStringList lines =
            QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains("mode: cut"), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains("cut source: " VELMORA_FIXTURE_DIR "/h264_aac.mp4"),
                 qPrintable(lines.join('|')));
        // Output lines starting with "row " must not appear for this single start file.
        QVERIFY(lines.filter(QRegularExpression("^row ")).isEmpty());

        // Reuses the same QProcess, so the offscreen environment and working directory still
        // apply. An unknown option must end the program with exit code 2 and be named on standard
        // error.
        program.start(VELMORA_PROGRAM, {"--no-such-option", "h264_aac.mp4"});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("--no-such-option"));
    }
};

// QTEST_MAIN provides main, which creates the application and runs each private slot as a test.
QTEST_MAIN(ProgramTests)
#include "program_tests.moc"
