/*
 * Shows the register and ticket series from the engine's state and starts three actions on the
 * device through the shared runner. Lock and logout emit starting() and hand the runner a
 * coroutine at once; forgetting first opens a question in the card, and only its yes button does
 * the same. State flows back by signals: changes in the runner and the engine lead to refresh(),
 * which works out the line, the buttons and the question afresh. retranslate() sets the fixed
 * texts and ends in refresh() too.
 */
#include "ui/settings/device_settings_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "base/app_log.h"
#include "engine/account.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"
#include "ui/settings/settings_widgets.h"

using settings_ui::button;
using settings_ui::label;

DeviceSettingsSection::DeviceSettingsSection(Engine& engine, ActionRunner& runner, QWidget* parent)
    : QFrame(parent), m_engine(engine), m_runner(runner) {
    QVBoxLayout* device = settings_ui::sectionCard(this, "settingsDevice", &m_title);
    m_device = label(QStringLiteral("deviceLine"), modal_style::hint(), this);
    auto* deviceButtons = new QHBoxLayout;
    deviceButtons->setSpacing(theme::kSpace12);
    m_lock = button(QStringLiteral("deviceLock"), modal_style::button(), this);
    m_logout = button(QStringLiteral("deviceLogout"), modal_style::button(), this);
    m_forget = button(QStringLiteral("deviceForget"), modal_style::dangerButton(), this);
    deviceButtons->addWidget(m_lock, 1);
    deviceButtons->addWidget(m_logout, 1);
    deviceButtons->addWidget(m_forget, 1);
    m_forgetConfirm = new QWidget(this);
    m_forgetConfirm->setObjectName(QStringLiteral("forgetConfirm"));
    auto* confirm = new QVBoxLayout(m_forgetConfirm);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(theme::kSpace10);
    m_forgetText =
        label(QStringLiteral("forgetConfirmText"), modal_style::warning(), m_forgetConfirm);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(theme::kSpace12);
    m_forgetNo = button(QStringLiteral("forgetNo"), modal_style::button(), m_forgetConfirm);
    m_forgetYes = button(QStringLiteral("forgetYes"), modal_style::dangerButton(), m_forgetConfirm);
    answers->addWidget(m_forgetNo, 1);
    answers->addWidget(m_forgetYes, 1);
    confirm->addWidget(m_forgetText);
    confirm->addLayout(answers);
    m_forgetConfirm->hide();
    m_log = label(QStringLiteral("deviceLog"), modal_style::hint(), this);
    m_log->setTextFormat(Qt::PlainText);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    device->addWidget(m_device);
    device->addWidget(m_log);
    device->addLayout(deviceButtons);
    device->addWidget(m_forgetConfirm);

    connect(m_lock, &QPushButton::clicked, this, [this] {
        emit starting();
        m_runner.run([self = QPointer<DeviceSettingsSection>(this)] { return lockTill(self); });
    });
    connect(m_logout, &QPushButton::clicked, this, [this] {
        emit starting();
        m_runner.run([self = QPointer<DeviceSettingsSection>(this)] { return signOut(self); });
    });
    connect(m_forget, &QPushButton::clicked, this, &DeviceSettingsSection::askForget);
    connect(m_forgetNo, &QPushButton::clicked, this, [this] {
        m_forgetConfirm->hide();
        // The forget button is hidden while the question is open; refresh() brings it back.
        refresh();
    });
    connect(m_forgetYes, &QPushButton::clicked, this, [this] {
        m_forgetConfirm->hide();
        emit starting();
        m_runner.run([self = QPointer<DeviceSettingsSection>(this)] { return forgetDevice(self); });
    });
    connect(&m_runner, &ActionRunner::busyChanged, this, &DeviceSettingsSection::refresh);
    connect(&m_runner, &ActionRunner::errorChanged, this, &DeviceSettingsSection::refresh);
    connect(&m_engine, &Engine::changed, this, &DeviceSettingsSection::refresh);
    retranslate();
}

QString DeviceSettingsSection::text() const {
    return m_device->text();
}

QString DeviceSettingsSection::logText() const {
    // isHidden() reads the label's own flag; isVisible() would also be false while the section is
    // merely off screen. confirmingForget() asks the same way.
    return m_log->isHidden() ? QString() : m_log->text();
}

bool DeviceSettingsSection::confirmingForget() const {
    return !m_forgetConfirm->isHidden();
}

// The engine is taken from `self` before the wait and nothing touches the section after it, so the
// section may go away while the lock is under way. `self` must still be alive when the coroutine
// starts. signOut() and forgetDevice() keep the same order.
QCoro::Task<void> DeviceSettingsSection::lockTill(QPointer<DeviceSettingsSection> self) {
    Engine& engine = self->m_engine;
    co_await engine.operators().lock();
}

QCoro::Task<void> DeviceSettingsSection::signOut(QPointer<DeviceSettingsSection> self) {
    Engine& engine = self->m_engine;
    co_await engine.account().logout();
}

QCoro::Task<void> DeviceSettingsSection::forgetDevice(QPointer<DeviceSettingsSection> self) {
    Engine& engine = self->m_engine;
    // Unsent work keeps the device: it must reach the server first.
    co_await engine.account().forgetDevice(false);
}

// Decides between the question and a refusal. An unresolved charge is tested before unsent sales,
// so when both hold, the charge is the reason given. The signal goes out in every case: an empty
// reason tells listeners that the question is open.
void DeviceSettingsSection::askForget() {
    m_runner.clearError();
    const EngineState& state = m_engine.state();
    QString refusal;
    if (account::chargeUnresolved(state)) {
        refusal = i18n::t(QStringLiteral("error.pending_charge"));
    } else if (state.unsent > 0) {
        refusal = i18n::t(QStringLiteral("settings.forget_unsent"));
    } else {
        m_forgetConfirm->show();
    }
    emit refused(refusal);
    refresh();
}

void DeviceSettingsSection::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("settings.device")));
    m_lock->setText(i18n::t(QStringLiteral("lock.lock")));
    m_logout->setText(i18n::t(QStringLiteral("logout")));
    m_forget->setText(i18n::t(QStringLiteral("settings.forget")));
    m_forgetText->setText(i18n::t(QStringLiteral("settings.forget_confirm")));
    m_forgetNo->setText(i18n::t(QStringLiteral("tpe.cancel")));
    m_forgetYes->setText(i18n::t(QStringLiteral("ok")));
    // The path reads left to right inside the sentence.
    const QString log = app_log::filePath();
    // An empty path leaves the label blank and hidden, which logText() then reports as empty.
    m_log->setText(log.isEmpty() ? QString()
                                 : i18n::t(QStringLiteral("settings.log_file"),
                                           {{QStringLiteral("path"), ui::leftToRightRun(log)}}));
    m_log->setVisible(!log.isEmpty());
    // The device line holds a translated part, so it has to be built again as well.
    refresh();
}

void DeviceSettingsSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QFrame::changeEvent(event);
}

void DeviceSettingsSection::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner.busy();
    // Only the parts that exist are joined: a register named "Till 1" and a series "A" give "Till
    // 1 · A · " followed by the last ticket's text; with neither, the line is empty.
    QStringList device;
    // Names and codes as runs of their own: the line keeps the interface's
    // direction.
    if (state.register_)
        device << ui::leftToRightRun(QString::fromStdString(state.register_->name));
    if (state.book) {
        device << ui::leftToRightRun(QString::fromStdString(state.book->series.code))
               << i18n::t(QStringLiteral("settings.last_ticket"),
                          {{QStringLiteral("n"),
                            static_cast<long long>(state.book->series.last_number)}});
    }
    m_device->setText(device.join(QStringLiteral(" · ")));
    const bool unresolved = account::chargeUnresolved(state);
    // A charge or a sale may come up while the question is open. It is withdrawn then, since
    // askForget() would now refuse it. This must come before the forget button's visibility is set
    // below, which shows that button exactly when the question is hidden.
    if (unresolved || state.unsent > 0) m_forgetConfirm->hide();
    m_lock->setEnabled(!busy);
    m_logout->setEnabled(!busy);
    m_forget->setEnabled(!busy);
    m_forget->setVisible(m_forgetConfirm->isHidden());
    m_forgetYes->setEnabled(!busy);
}
