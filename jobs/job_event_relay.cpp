/*
 * Builds runner callbacks that re-emit each runner event as a signal tagged with its job's serial.
 */
#include "jobs/job_event_relay.h"

CJobEventRelay::CJobEventRelay(QObject* parent) : QObject(parent) {
    // Queued arguments are copied by their registered types.
    qRegisterMetaType<JobProgress>();
    qRegisterMetaType<FileOutcome>();
    qRegisterMetaType<JobResult>();
}

// The serial is captured by value, so these callbacks keep their job's serial after later jobs
// start.
JobEvents CJobEventRelay::events_for(quint64 serial) {
    JobEvents events;
    events.file_started = [this, serial](int index) { emit file_started(serial, index); };
    events.progress = [this, serial](const JobProgress& p) { emit progress(serial, p); };
    events.file_finished = [this, serial](const FileOutcome& o) { emit file_finished(serial, o); };
    events.job_finished = [this, serial](const JobResult& r) { emit job_finished(serial, r); };
    return events;
}
