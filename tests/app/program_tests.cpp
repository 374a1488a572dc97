// The velmora program itself: it stays up under the offscreen platform until asked
// to close, closes cleanly, and says in one line what to do without a display.
#include <QProcess>
#include <QtTest>

class ProgramTests : public QObject {
    Q_OBJECT

private slots:
    void stays_up_until_closed_and_closes_cleanly() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(VELMORA_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        program.terminate();  // as a desktop session's close request arrives
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    }

    void without_a_display_says_so_in_one_line() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
        program.setProcessEnvironment(env);
        program.start(VELMORA_PROGRAM, {});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(message.count('\n'), 1);
        QVERIFY(message.contains("xvfb-run"));
    }
};

QTEST_MAIN(ProgramTests)
#include "program_tests.moc"
