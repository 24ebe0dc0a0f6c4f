#include "base/detached_task.h"

#include <QMetaObject>
#include <exception>
#include <string>

#include "base/app_log.h"

namespace {

QCoro::Task<void> awaitReporting(QCoro::Task<void> task, std::string what) {
    try {
        co_await std::move(task);
    } catch (...) {
        app_log::failure(what, std::current_exception());
    }
}

}  // namespace

void startDetached(QCoro::Task<void> task, const char* what) {
    awaitReporting(std::move(task), what);  // every failure is caught inside
}

void startDetachedLater(QObject* owner, std::function<QCoro::Task<void>()> start,
                        const char* what) {
    // Queued on the owner itself: Qt drops the call with the owner's posted
    // events when the owner is destroyed first.
    QMetaObject::invokeMethod(
        owner, [start = std::move(start), what] { startDetached(start(), what); },
        Qt::QueuedConnection);
}
