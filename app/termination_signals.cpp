/*
 * Routes SIGINT, SIGTERM and SIGHUP through a pipe. The handler only writes a byte, and a notifier
 * on the read end lets the event loop drain the pipe and close the window.
 */
#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

namespace {

// Shared by every call: the pipe is made on the first call and reused after.
int signal_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the close itself runs in the event loop.
void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
}

}  // namespace

bool close_on_termination_signals(QWidget* window) {
    // The write end is non-blocking, so the handler never waits on a full pipe; any unread byte
    // already triggers a close.
    if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    // The window owns the notifier, so the notifier is deleted along with the window.
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char bytes[16];
        // Reading until the non-blocking pipe is empty makes several queued signals cause one
        // close and stops the notifier firing again.
        while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (target) {
            target->close();
        }
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of failing them.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
    return true;
}
