// The application object: runs the main window modally and ends with it.
#pragma once

#include <string>
#include <vector>

class CMainWindow;

class CVelmoraApp {
public:
    // Runs the main window until it closes. Returns false: no message loop follows.
    bool init_instance();
    // The process exit code.
    int exit_instance();

    // The main window while it runs; nullptr before and after.
    CMainWindow* main_window = nullptr;
    // A termination request (Ctrl+C, SIGTERM, SIGHUP) closes the window the way
    // its close button does, so a running job's worker is waited for.
    bool close_on_termination_signals = false;
    // Files of the command line, added once the window shows.
    std::vector<std::string> start_files;
    // After adding the start files, print what the window holds and close it.
    bool print_rows_and_quit = false;
};
