// Turns SIGINT, SIGTERM and SIGHUP into an ordinary close of a window.
#pragma once

class QWidget;

// Until the window is destroyed, each of these signals closes it; returns false
// when the signals could not be routed (the defaults then stay).
bool close_on_termination_signals(QWidget* window);
