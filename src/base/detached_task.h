#pragma once
// Work that nobody awaits: a synchronisation started by a timer, a resolution
// queued after a change of the state, a read a screen starts in the
// background. A QCoro task that is dropped keeps running, but what escapes it
// is dropped with it; these await it instead and log the failure, naming the
// work.

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

// Awaits `task` to its end and logs what escapes it, naming `what`; a task
// that catches its own failures logs nothing.
void startDetached(QCoro::Task<void> task, const char* what);

// Starts the work `start` begins for `owner` from the event loop, once
// whatever runs now has ended (every listener of a change has seen it), and
// detached as above. When `owner` is destroyed before then, `start` is never
// called: it may use the owner freely. The task itself guards its own later
// uses of the owner.
void startDetachedLater(QObject* owner, std::function<QCoro::Task<void>()> start, const char* what);
