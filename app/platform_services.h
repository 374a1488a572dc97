// What the windows need from the desktop. Windows reach the desktop only through
// this interface, so a test can drive any window without a blocking picker or box.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One filter of an open-file dialog: the name the user reads and its patterns
// ("*.mp4;*.mkv").
struct FileFilter {
    std::string name;
    std::string patterns;
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Blocks until the user closes the box; one OK button.
    virtual void message_box(const std::string& text) = 0;

    // Several files may be chosen. False when the dialog did not end with OK;
    // otherwise `paths` holds the full paths in the dialog's order.
    virtual bool open_files(const std::vector<FileFilter>& filters,
                            std::vector<std::string>& paths) = 0;

    // Empty when cancelled.
    virtual std::string pick_folder(const std::string& title) = 0;

    // Opens a file, folder or web address with its registered handler. A relative
    // file name counts from the folder of the shipped files (data_dir()).
    virtual bool shell_open(const std::string& target) = 0;

    // A missing file, section or key reads as the empty text; values are cut to
    // 999 characters.
    virtual std::string profile_read(const std::string& file, const std::string& section,
                                     const std::string& key) = 0;
    // Creates the file, section or key when missing. Failure is not reported.
    virtual void profile_write(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& value) = 0;

    // Full path of the running program file.
    virtual std::string program_file_path() = 0;
    virtual bool file_exists(const std::string& path) = 0;
    virtual bool folder_exists(const std::string& path) = 0;
    // The process environment's value of `name`; empty when unset.
    virtual std::string environment(const std::string& name) = 0;
};

// The services every window uses; set once at start-up (or by a test).
PlatformServices& platform();
void set_platform(PlatformServices* services);
