// setting.ini, the program folder, the reading rule and the shipped language files.
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <string>

#include "app/app_paths.h"
#include "app/control_ids.h"
#include "app/localisation.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/profile_file.h"
#include "app/qt_platform.h"
#include "app/test_platform.h"

namespace {

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class SettingsTests : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<CTestPlatform> test_platform;

private slots:
    void init() {
        QVERIFY(dir.isValid());
        folder = dir.path().toStdString() + "/pro gram ü";
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        write_file(folder + "/" + PORTABLE_MARKER, "");  // run as from the build folder
        test_platform = std::make_unique<CTestPlatform>(folder + "/velmora");
        set_platform(test_platform.get());
    }

    void cleanup() {
        set_platform(nullptr);
        test_platform.reset();
        QDir(QString::fromStdString(folder)).removeRecursively();
    }

    void program_folder_with_and_without_separator() {
        const struct {
            const char* program;
            const char* dir;
            const char* dir_sep;
        } cases[] = {
            {"/opt/video tool/velmora", "/opt/video tool", "/opt/video tool/"},
            {"/velmora", "", "/"},
            {"velmora", "", "/"},
        };
        for (const auto& c : cases) {
            QCOMPARE(folder_of(c.program), std::string(c.dir));
            QCOMPARE(folder_of_with_sep(c.program), std::string(c.dir_sep));
        }
        QCOMPARE(executable_dir(), folder);
        QCOMPARE(executable_dir_sep(), folder + "/");
        QCOMPARE(settings_path(), folder + "/setting.ini");
    }

    // The marker beside the program decides the layout; without it the program is an
    // installation: shipped files under the prefix, the user's in the XDG folders.
    void layout_follows_the_marker_and_the_xdg_variables() {
        const std::string prefix = folder + "/pre fix";
        QVERIFY(QDir().mkpath(QString::fromStdString(prefix + "/bin")));
        const struct {
            const char* name;
            bool marker;
            const char* config_home;
            const char* cache_home;
            const char* home;
            std::string data, config, cache;
        } cases[] = {
            {"portable, XDG set", true, "/xdg/config", "/xdg/cache", "/home/u", prefix + "/bin",
             prefix + "/bin", prefix + "/bin"},
            {"installed, XDG set", false, "/xdg/config/", "/xdg/cache", "/home/u",
             prefix + "/share/velmora", "/xdg/config/velmora", "/xdg/cache/velmora"},
            {"installed, XDG unset", false, "", "", "/home/u", prefix + "/share/velmora",
             "/home/u/.config/velmora", "/home/u/.cache/velmora"},
            // Relative values are to be ignored.
            {"installed, XDG relative", false, "conf", "cache", "/home/u",
             prefix + "/share/velmora", "/home/u/.config/velmora", "/home/u/.cache/velmora"},
            {"installed, no home", false, "", "", "", prefix + "/share/velmora", "", ""},
        };
        for (const auto& c : cases) {
            const std::string marker = prefix + "/bin/" + PORTABLE_MARKER;
            if (c.marker) {
                write_file(marker, "");
            } else {
                QFile::remove(QString::fromStdString(marker));
            }
            CTestPlatform desktop(prefix + "/bin/velmora");
            desktop.environment_values = {{"XDG_CONFIG_HOME", c.config_home},
                                          {"XDG_CACHE_HOME", c.cache_home},
                                          {"HOME", c.home}};
            set_platform(&desktop);
            QVERIFY2(portable_layout() == c.marker, c.name);
            QVERIFY2(data_dir() == c.data, c.name);
            QVERIFY2(config_dir() == c.config, c.name);
            QVERIFY2(cache_dir() == c.cache, c.name);
            QVERIFY2(settings_path() == (c.config.empty() ? "" : c.config + "/setting.ini"),
                     c.name);
            // The page a failed job opens is found where the shared files are.
            QVERIFY2(shell_url("help.html", data_dir()).toLocalFile().toStdString() ==
                         c.data + "/help.html",
                     c.name);
        }
        set_platform(test_platform.get());
    }

    // Installed, the first start makes the user's setting.ini from the shipped default;
    // later starts never replace it. Portable, nothing is made.
    void first_start_makes_setting_from_the_default_and_keeps_the_users() {
        const std::string prefix = folder + "/usr";
        const std::string shipped = prefix + "/share/velmora";
        QVERIFY(QDir().mkpath(QString::fromStdString(prefix + "/bin")));
        QVERIFY(QDir().mkpath(QString::fromStdString(shipped + "/languages")));
        const std::string default_text =
            "; shipped\n[LANGUAGE]\nfile=english.ini\n\n[PATH]\nname=\n";
        write_file(shipped + "/setting.ini", default_text);
        write_file(shipped + "/languages/english.ini", "[JIEMIAN]\nspjq=Cut\n");
        CTestPlatform desktop(prefix + "/bin/velmora");
        const std::string config_home = folder + "/home/.config";  // not made yet
        desktop.environment_values = {{"XDG_CONFIG_HOME", config_home}};
        set_platform(&desktop);

        const std::string user_setting = config_home + "/velmora/setting.ini";
        QVERIFY(prepare_settings_file());
        QCOMPARE(read_file(user_setting), default_text);
        QCOMPARE(read_setting(SETTING_LANGUAGE_FILE), std::string("english.ini"));
        language_file = read_setting(SETTING_LANGUAGE_FILE);
        QCOMPARE(read_text(language_path(), TAB_CUT), std::string("Cut"));
        language_file.clear();

        write_setting(SETTING_OUTPUT_FOLDER, "/videos/out");
        QVERIFY(prepare_settings_file());
        QCOMPARE(read_setting(SETTING_OUTPUT_FOLDER), std::string("/videos/out"));
        // The shipped default is never written to.
        QCOMPARE(read_file(shipped + "/setting.ini"), default_text);
        QVERIFY(!QFile::exists(QString::fromStdString(prefix + "/bin/setting.ini")));

        // The same folder with the marker is a portable program: nothing is made.
        write_file(prefix + "/bin/" + PORTABLE_MARKER, "");
        QFile::remove(QString::fromStdString(user_setting));
        QVERIFY(prepare_settings_file());
        QVERIFY(!QFile::exists(QString::fromStdString(user_setting)));
        QVERIFY(!QFile::exists(QString::fromStdString(prefix + "/bin/setting.ini")));
        set_platform(test_platform.get());
    }

    void setting_is_read_again_at_each_use() {
        write_file(settings_path(), "[LANGUAGE]\nfile=first.ini\n");
        QCOMPARE(read_setting("LANGUAGE", "file"), std::string("first.ini"));
        write_file(settings_path(), "[LANGUAGE]\nfile=korean.ini\n");
        QCOMPARE(read_setting("LANGUAGE", "file"), std::string("korean.ini"));
        // Names compare without regard to case, as the profile format does.
        QCOMPARE(read_setting("language", "FILE"), std::string("korean.ini"));
    }

    void missing_file_section_or_key_reads_empty() {
        QCOMPARE(read_setting("LANGUAGE", "file"), std::string());
        QVERIFY(!QFile::exists(QString::fromStdString(settings_path())));
        write_file(settings_path(), "[PATH]\nname=/videos\n");
        QCOMPARE(read_setting("LANGUAGE", "file"), std::string());
        QCOMPARE(read_setting("PATH", "other"), std::string());
        // A folder where a file is expected (an empty language file name).
        QCOMPARE(profile_read(folder, "APPLICATION", "name"), std::string());
    }

    void long_values_are_cut_to_999_characters() {
        std::string value;
        for (int i = 0; i < 1200; ++i) {
            value += i % 2 ? "ü" : "a";  // two-byte characters must not be split
        }
        write_file(settings_path(), "[PATH]\nname=" + value + "\n");
        const std::string read = read_setting("PATH", "name");
        QCOMPARE(QString::fromStdString(read).size(), 999);
        QCOMPARE(read, value.substr(0, 999 + 499));
    }

    void write_creates_and_replaces_keeping_the_rest() {
        write_setting("PATH", "name", "/first");
        QCOMPARE(read_setting("PATH", "name"), std::string("/first"));
        write_file(settings_path(),
                   "; chosen by the user\n[LANGUAGE]\nfile=english.ini\n\n[PATH]\nname=/first\n");
        write_setting("PATH", "name", "/home/u/Vidéos/new folder");
        QCOMPARE(read_setting("PATH", "name"), std::string("/home/u/Vidéos/new folder"));
        QCOMPARE(read_setting("LANGUAGE", "file"), std::string("english.ini"));
        QVERIFY(read_file(settings_path()).find("; chosen by the user") != std::string::npos);
    }

    void unwritable_setting_is_not_an_error() {
        QVERIFY(QDir().mkpath(QString::fromStdString(settings_path())));  // a folder in its place
        write_setting("PATH", "name", "/videos");
        QCOMPARE(read_setting("PATH", "name"), std::string());
    }

    void language_path_uses_the_language_file() {
        language_file = "korean.ini";
        QCOMPARE(language_path(), folder + "/languages/korean.ini");
        language_file.clear();
        QCOMPARE(language_path(), folder + "/languages/");
    }

    void shipped_language_files_define_every_key_data() {
        QTest::addColumn<QString>("file");
        const QDir languages(VELMORA_SOURCE_DIR "/languages");
        const QStringList files = languages.entryList({"*.ini"}, QDir::Files);
        int count = 0;
        for (const QString& name : files) {
            if (name != "setting.ini") {
                QTest::newRow(qPrintable(name)) << languages.filePath(name);
                ++count;
            }
        }
        QVERIFY(count >= 2);
    }
    // Every key the main window and the dialogs read, the range refusals' among them.
    void shipped_language_files_define_every_key() {
        QFETCH(QString, file);
        std::vector<TextKey> keys = main_text_keys();
        keys.insert(keys.end(), dialog_text_keys().begin(), dialog_text_keys().end());
        for (const TextKey& k : keys) {
            QVERIFY2(!profile_read(file.toStdString(), k.section, k.key).empty(),
                     qPrintable(QString("%1 / %2").arg(k.section, k.key)));
        }
    }

    void build_places_the_files_beside_the_program() {
        const std::string build = VELMORA_BUILD_DIR;
        const std::string language = profile_read(build + "/setting.ini", "LANGUAGE", "file");
        QCOMPARE(language, std::string("english.ini"));
        const std::string texts = build + "/languages/" + language;
        QCOMPARE(profile_read(texts, "JIEMIAN", "spjq"), std::string("Cut"));
        QVERIFY(QFile::exists(QString::fromStdString(build + "/languages/chinese_simplified.ini")));
        // The help address of each shipped file names a page that ships with the program.
        for (const char* name : {"english.ini", "chinese_simplified.ini"}) {
            const std::string url =
                profile_read(build + "/languages/" + name, "APPLICATION", "url");
            QVERIFY2(QFile::exists(QString::fromStdString(build + "/" + url)), name);
        }
    }

    void shell_targets_become_addresses() {
        const std::string build = VELMORA_BUILD_DIR;
        QCOMPARE(shell_url("help.html", build),
                 QUrl::fromLocalFile(QString::fromStdString(build + "/help.html")));
        QCOMPARE(shell_url("https://example.org/help?x=1", build),
                 QUrl("https://example.org/help?x=1"));
        const QString odd = QString::fromStdString(folder) + "/a #b.mp4";
        write_file(odd.toStdString(), "x");
        QCOMPARE(shell_url(odd.toStdString(), build).toLocalFile(), odd);
        QCOMPARE(shell_url(folder, build).toLocalFile(), QString::fromStdString(folder));
    }

    // The program run from the build folder, with the test platform standing in for the
    // desktop as the real one would present itself: it reports the program file the
    // desktop reports for velmora. The program must find setting.ini and the shipped
    // language file beside that file, and hand the desktop only what the real platform
    // can take: filters whose ;-separated patterns hold no blank (the real file dialog
    // turns each ; into a blank) and a help address that the real shell resolves to the
    // page shipped beside the program.
    void run_from_the_build_it_asks_the_desktop_for_what_ships_beside_it() {
        CTestPlatform desktop(VELMORA_PROGRAM);
        set_platform(&desktop);
        const std::string build = VELMORA_BUILD_DIR;
        QCOMPARE(executable_dir(), build);
        const std::string setting_before = read_file(build + "/setting.ini");
        {
            CMainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Texts of the shipped languages/english.ini that the build's setting.ini names.
            QCOMPARE(language_file, std::string("english.ini"));
            QCOMPARE(qobject_cast<QTabBar*>(window.control(IDC_MODE_TAB))->tabText(0),
                     QString("Cut"));
            qobject_cast<QPushButton*>(window.control(IDC_OPEN_FILE))->click();  // cancelled
        }
        QCOMPARE(desktop.open_file_filters.size(), size_t(1));
        const std::vector<FileFilter>& filters = desktop.open_file_filters[0];
        QCOMPARE(filters.size(), size_t(2));
        QCOMPARE(filters[0].name, std::string("All media files"));
        QCOMPARE(filters[1].name, std::string("All files"));
        QCOMPARE(filters[1].patterns, std::string("*.*"));
        const QStringList patterns = QString::fromStdString(filters[0].patterns).split(';');
        QVERIFY(patterns.size() > 1);
        for (const QString& pattern : patterns) {
            QVERIFY2(QRegularExpression("^\\*\\.[a-z0-9]+$").match(pattern).hasMatch(),
                     qPrintable(pattern));
        }
        // The help address the program sends after a failed job, as the real shell reads it.
        const std::string help = main_texts.get(APP_HELP_URL);
        QCOMPARE(help, std::string("help.html"));
        const QUrl opened = shell_url(help, executable_dir());
        QCOMPARE(opened, QUrl::fromLocalFile(QString::fromStdString(build + "/help.html")));
        QVERIFY(QFile::exists(opened.toLocalFile()));
        // Nothing else reached the desktop, and the setting beside the program is as it was.
        QVERIFY(desktop.message_boxes.empty());
        QVERIFY(desktop.shell_requests.empty());
        QCOMPARE(read_file(build + "/setting.ini"), setting_before);
        language_file.clear();
        set_platform(test_platform.get());
    }
};

QTEST_MAIN(SettingsTests)
#include "settings_tests.moc"
