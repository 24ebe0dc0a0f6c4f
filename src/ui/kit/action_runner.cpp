/*
 * Runs one asynchronous action at a time and turns its outcome into busy, error and finished
 * signals. run claims the busy flag and clears the old error, then execute awaits the task, logs a
 * failure under the owner's name and maps it to text by the runner's own rule or, without one, the
 * shared one. The wait may outlive the runner, so execute checks its QPointer before touching
 * members.
 */
#include "ui/kit/action_runner.h"

#include <QPointer>

#include "base/app_log.h"
#include "i18n/error_text.h"

namespace {

QString catalogueRule(std::exception_ptr failure) {
    return i18n::errorText(failure);
}

ErrorTextFunction& currentRule() {
    static ErrorTextFunction rule = catalogueRule;
    return rule;
}

}  // namespace

void setErrorTextFunction(ErrorTextFunction function) {
    currentRule() = function ? std::move(function) : ErrorTextFunction(catalogueRule);
}

ActionRunner::ActionRunner(QObject* parent) : QObject(parent) {}

void ActionRunner::clearError() {
    setError(QString());
}

bool ActionRunner::run(std::function<QCoro::Task<void>()> start) {
    if (m_busy) return false;
    // Set before the action starts, since the action runs at once up to its first wait and could
    // call run again from there.
    setBusy(true);
    clearError();
    execute(std::move(start));  // every failure is caught inside
    return true;
}

QCoro::Task<void> ActionRunner::execute(std::function<QCoro::Task<void>()> start) {
    QPointer<ActionRunner> self(this);
    std::exception_ptr failure;
    try {
        co_await start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Named after the screen that ran it, the one name support can act on.
        QObject* owner = self ? self->parent() : nullptr;
        const QByteArray name = owner && !owner->objectName().isEmpty()
                                    ? owner->objectName().toUtf8()
                                    : QByteArray(owner ? owner->metaObject()->className() : "action");
        app_log::failure(name.toStdString(), failure);
    }
    if (!self) co_return;  // the screen went away meanwhile
    // Error, then idle, then finished: a listener of finished sees the final error and can start
    // the next action at once.
    if (failure) self->setError(self->m_errorText ? self->m_errorText(failure) : currentRule()(failure));
    self->setBusy(false);
    emit self->finished(!failure);
}

void ActionRunner::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged(busy);
}

void ActionRunner::setError(const QString& error) {
    if (m_error == error) return;
    m_error = error;
    emit errorChanged(error);
}
