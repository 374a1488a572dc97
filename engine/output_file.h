// A file written under a temporary name beside its final one. Nobody ever sees a
// half-written file under the final name, and whatever holds a name already stays as it
// is: the file is made exclusively, and renamed without replacing anything.
#pragma once

#include <cstdint>
#include <string>

// The name an output takes when `path` is taken: stem(n)tail, split at the last "." of
// the file name ("clip.mp4" -> "clip(0).mp4"; no tail when the name has no ".").
std::string numbered_output_path(const std::string& path, uint64_t n);

class CTempOutputFile {
public:
    CTempOutputFile() = default;
    CTempOutputFile(const CTempOutputFile&) = delete;
    CTempOutputFile& operator=(const CTempOutputFile&) = delete;
    // A file that never took its final name is removed.
    ~CTempOutputFile();

    // Makes a new, empty file ".NAME.velmora-XXXXXXXX.part" in the folder of final_path,
    // exclusively, with the mode an ordinary new file of the user's gets. Returns 0 or a
    // negative errno value (which is also FFmpeg's AVERROR of it).
    int create(const std::string& final_path);
    bool exists() const { return !temp_path_.empty(); }
    int fd() const { return fd_; }
    const std::string& temp_path() const { return temp_path_; }

    // Closes the file; 0 or a negative errno value (a delayed write error shows here).
    int close_file();

    // Each closes the file and gives it its final name; 0 or a negative errno value, the
    // file staying under its temporary name on failure.
    //  - publish: exactly `name`, never replacing anything (-EEXIST when taken);
    //  - publish_numbered: the final path, or when taken the first free
    //    numbered_output_path; `used` gets the name taken;
    //  - publish_replacing: the final path, replacing a regular file there but never a
    //    link, a folder or anything else (-EEXIST then).
    int publish(const std::string& name);
    int publish_numbered(std::string& used);
    int publish_replacing();

    // Closes and removes the file.
    void discard();

private:
    std::string final_path_;
    std::string temp_path_;
    int fd_ = -1;
};
