#pragma once
// How far a worker has come: the percent values a progress dialog shows while the worker runs.
//
// The object lives on the UI thread, where the dialog connects progressPercent to its slot. The worker
// emits from its own thread and never touches the dialog: the connection queues each value to the UI
// thread by itself, in the order the values were reported.

#include <QObject>

class CWorkerProgress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Any thread: reports the share of the work done, 0 to 100.
    void SetPercent(int percent) { emit progressPercent(percent); }

signals:
    void progressPercent(int percent);
};
