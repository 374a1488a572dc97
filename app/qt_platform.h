// The desktop services on Qt Widgets.
#pragma once

#include <QUrl>

#include "app/platform_services.h"

// What the shell opens for `target`: a web address stays one; a file or folder
// name, absolute or relative to `base_folder`, becomes a local file address.
QUrl shell_url(const std::string& target, const std::string& base_folder);

class CQtPlatform : public PlatformServices {
public:
    void message_box(const std::string& text) override;
    bool open_files(const std::vector<FileFilter>& filters,
                    std::vector<std::string>& paths) override;
    std::string pick_folder(const std::string& title) override;
    bool shell_open(const std::string& target) override;
    std::string profile_read(const std::string& file, const std::string& section,
                             const std::string& key) override;
    void profile_write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) override;
    std::string program_file_path() override;
    bool file_exists(const std::string& path) override;
    bool folder_exists(const std::string& path) override;
    std::string environment(const std::string& name) override;
};
