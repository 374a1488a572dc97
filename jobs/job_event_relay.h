// Carries the runner's events from its worker thread to the window's thread. The runner
// calls its events on the worker; the relay turns each into a signal, and whoever connects
// to the signals with Qt::QueuedConnection receives them in order on its own thread. Every
// signal carries the serial of the job it belongs to, so a receiver can leave aside the
// late events of a job it has already let go.
#pragma once

#include <QMetaType>
#include <QObject>

#include "engine/job_runner.h"

Q_DECLARE_METATYPE(JobProgress)
Q_DECLARE_METATYPE(FileOutcome)
Q_DECLARE_METATYPE(JobResult)

class CJobEventRelay : public QObject {
    Q_OBJECT
public:
    explicit CJobEventRelay(QObject* parent = nullptr);

    // Events for the runner's start() that emit this relay's signals tagged with `serial`.
    // The relay must outlive the job they are given to.
    JobEvents events_for(quint64 serial);

signals:
    void file_started(quint64 serial, int index);
    void progress(quint64 serial, const JobProgress& progress);
    void file_finished(quint64 serial, const FileOutcome& outcome);
    void job_finished(quint64 serial, const JobResult& result);
};
