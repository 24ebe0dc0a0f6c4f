#pragma once
// Every screen action runs through one of these: it sets a busy flag while the
// operation runs (so a second press does nothing), clears the previous error
// when it starts, and shows a failure as a text made by the error text rule.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

// Screens start their reads in the background, and their steps that report
// through their own state, with the core's startDetached.
#include "base/detached_task.h"

// Turns any failure into the text a screen shows.
using ErrorTextFunction = std::function<QString(std::exception_ptr)>;

// Replaces the rule the runners use (the catalogue's error text rule unless a
// test puts another one in); an empty function brings the catalogue's back.
void setErrorTextFunction(ErrorTextFunction function);

class ActionRunner : public QObject {
    Q_OBJECT
public:
    explicit ActionRunner(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    void clearError();

    // Starts the action that `start` begins (a plain function that returns the
    // operation's task; not itself a coroutine with captures) unless one is
    // already running. Gives whether it started.
    bool run(std::function<QCoro::Task<void>()> start);

    // A screen with texts of its own for some failures (a refused PIN) puts
    // its rule here; it falls back to the shared one itself.
    void setErrorText(ErrorTextFunction function) { m_errorText = std::move(function); }

signals:
    void busyChanged(bool busy);
    void errorChanged(const QString& error);
    // The action ended; `ok` is false when it failed.
    void finished(bool ok);

private:
    QCoro::Task<void> execute(std::function<QCoro::Task<void>()> start);
    void setBusy(bool busy);
    void setError(const QString& error);

    bool m_busy = false;
    QString m_error;
    ErrorTextFunction m_errorText;
};
