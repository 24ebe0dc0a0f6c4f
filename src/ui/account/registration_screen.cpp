/*
 * Takes the user from a list of registers to a registered device with its catalogue downloaded.
 * The constructor starts load, whose answer fills the form; submit then hands registerThis to
 * m_runner, which registers, downloads and reads the session in that order. What is visible and
 * enabled is worked out in refresh from the two runners, m_loaded and m_downloading, so a change
 * to any of these has to be followed by a call to it. The coroutines hold the screen through a
 * QPointer and must check it after a wait before touching the screen again.
 */
#include "ui/account/registration_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "base/json_fields.h"
#include "engine/account.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/account/account_widgets.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// The card in the middle of the screen.
constexpr int kCardWidth = 640;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A field that is missing or not text reads as an empty string.
std::string textField(const Json& object, const char* name) {
    return json_fields::strict::textAt(object, name).value_or(std::string());
}

}  // namespace

RegistrationScreen::RegistrationScreen(Engine& engine, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_loader(new ActionRunner(this)),
      m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("registration"));
    // Lets an action fail with a ScreenMessage and have its key shown in the current language.
    m_runner->setErrorText(&account_ui::failureText);

    QVBoxLayout* card = account_ui::centredCard(this, kCardWidth);
    m_title = account_ui::title(QStringLiteral("registrationTitle"), this);
    m_intro = account_ui::text(QStringLiteral("registrationIntro"), this);
    m_status = account_ui::text(QStringLiteral("registrationStatus"), this);
    m_noRegisters = account_ui::warningBox(QStringLiteral("noRegisters"), this);
    m_noRegisters->hide();
    card->addWidget(m_title);
    card->addWidget(m_intro);
    card->addWidget(m_status);
    card->addWidget(m_noRegisters);

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(theme::kSpace8);
    m_registerLabel = account_ui::caption(QStringLiteral("registerLabel"), m_form);
    m_register = new QComboBox(m_form);
    m_register->setObjectName(QStringLiteral("register"));
    m_register->setMinimumHeight(theme::kTouchL);
    m_register->setStyleSheet(
        theme::sheet(QStringLiteral("QComboBox { font-size: @fontControl; border: @hairline solid "
                                    "@line; border-radius: @radiusS; padding: 0 @space12;"
                                    " background: @surface; }"
                                    "QComboBox::drop-down { border: none; width: @dropDown; }"
                                    // A styled drop-down draws no arrow of its own.
                                    "QComboBox::down-arrow { image: url(:/symbols/pan-down-symbolic.svg);"
                                    " width: @dropArrow; height: @dropArrow; }"
                                    "QComboBox QAbstractItemView { font-size: @fontControl; }")));
    m_nameLabel = account_ui::caption(QStringLiteral("nameLabel"), m_form);
    m_name = account_ui::field(QStringLiteral("deviceName"), m_form);
    m_name->setMaxLength(kMaxNameLength);
    // Set before textChanged is connected: refresh uses widgets that are only created further
    // down. retranslate leaves this field alone, so a name already typed survives a language
    // change.
    m_name->setText(i18n::t(QStringLiteral("device.default_name")));
    form->addWidget(m_registerLabel);
    form->addWidget(m_register);
    form->addSpacing(theme::kSpace4);
    form->addWidget(m_nameLabel);
    form->addWidget(m_name);
    m_form->hide();
    card->addWidget(m_form);

    m_progressText = account_ui::text(QStringLiteral("downloadProgress"), this);
    ui::keepLeftToRight(m_progressText);
    m_progressText->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("downloadBar"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2 * theme::kRadiusBar);
    m_progress->setStyleSheet(theme::sheet(QStringLiteral(
        "QProgressBar { border: none; border-radius: @radiusBar; background: @lineSoft; }"
        "QProgressBar::chunk { border-radius: @radiusBar; background: @accent; }")));
    // Both stay hidden until registerThis sets m_downloading; refresh shows them from then on.
    m_progressText->hide();
    m_progress->hide();
    card->addWidget(m_progressText);
    card->addWidget(m_progress);

    m_error = account_ui::errorBox(QStringLiteral("registrationError"), this);
    card->addWidget(m_error);
    m_submit = account_ui::primaryButton(QStringLiteral("registerButton"), this);
    m_submit->hide();
    card->addWidget(m_submit);
    m_logout = account_ui::linkButton(QStringLiteral("logout"), this);
    card->addWidget(m_logout, 0, Qt::AlignHCenter);

    // The connections come after the last widget is created, because refresh touches nearly all of
    // them.
    connect(m_name, &QLineEdit::textChanged, this, &RegistrationScreen::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, &RegistrationScreen::submit);
    connect(m_submit, &QPushButton::clicked, this, &RegistrationScreen::submit);
    // The task gets a QPointer rather than this, so it can tell when the screen has been
    // destroyed.
    connect(m_logout, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<RegistrationScreen>(this)] { return logout(self); });
    });
    for (ActionRunner* runner : {m_loader, m_runner}) {
        connect(runner, &ActionRunner::busyChanged, this, &RegistrationScreen::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &RegistrationScreen::refresh);
    }

    retranslate();
    // Started last, when the widgets and connections that its result and its busy state rely on
    // are in place.
    m_loader->run([self = QPointer<RegistrationScreen>(this)] { return load(self); });
}

QString RegistrationScreen::errorText() const {
    // isHidden looks at the label's own flag, whereas isVisible would also be false whenever the
    // window around it is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString RegistrationScreen::progressText() const {
    return m_progressText->isHidden() ? QString() : m_progressText->text();
}

bool RegistrationScreen::busy() const {
    // Reading the list of registers, which m_loader does, does not count as busy.
    return m_runner->busy();
}

QCoro::Task<void> RegistrationScreen::load(QPointer<RegistrationScreen> self) {
    if (!self) co_return;
    Engine* engine = &self->m_engine;
    auto reading = engine->track(engine->api().registers());
    Json registers = co_await std::move(reading);
    if (!self) co_return;
    // Not reached when the reading throws: m_loaded then stays false, and neither the form nor the
    // "no registers" warning appears, only the loader's error.
    self->showRegisters(registers);
}

void RegistrationScreen::showRegisters(const Json& registers) {
    m_registers.clear();
    // An answer that is not an array leaves the list empty, which the screen shows as having no
    // registers.
    if (registers.is_array()) {
        for (const Json& one : registers) {
            // A register that does not say whether it is active is left out.
            if (!one.is_object() || one.value("is_active", Json(false)) != Json(true)) continue;
            m_registers.push_back(RegisterRecord{textField(one, "id"), textField(one, "name")});
        }
    }
    m_register->clear();
    // Filled in the order of m_registers, so that the box's index picks the matching record in
    // submit.
    for (const RegisterRecord& record : m_registers) m_register->addItem(qs(record.name));
    // The first register is preselected; -1 stands for no choice, which submit refuses.
    m_register->setCurrentIndex(m_registers.empty() ? -1 : 0);
    m_loaded = true;
    refresh();
}

// The Return key gets here without going through the button, so the conditions that disable the
// button are checked again. The index test also covers a Return before the registers have arrived.
void RegistrationScreen::submit() {
    const QString name = m_name->text().trimmed();
    const int index = m_register->currentIndex();
    if (m_runner->busy() || name.isEmpty() || name.size() > kMaxNameLength || index < 0 ||
        index >= static_cast<int>(m_registers.size())) {
        return;
    }
    // Copied, because showRegisters clears m_registers and the task must not depend on that list.
    const RegisterRecord chosen = m_registers[static_cast<std::size_t>(index)];
    const std::string text = name.toStdString();
    Engine* engine = &m_engine;
    m_runner->run([self = QPointer<RegistrationScreen>(this), engine, chosen, text] {
        return registerThis(self, engine, chosen, text);
    });
}

// The record and the name are taken by value: a coroutine keeps its own copies, while references
// could dangle once the starting lambda is gone. The engine is a plain pointer and has to outlive
// the task.
QCoro::Task<void> RegistrationScreen::registerThis(QPointer<RegistrationScreen> self, Engine* engine,
                                                   RegisterRecord chosen, std::string name) {
    if (!self) co_return;
    // Sent before registering, so that the screen is already held when the device book appears.
    emit self->holdChanged(true);
    // With the device book written this computer is a device already: after a
    // failed download the button tries the download and the session again,
    // since registering again would make a second device with its own series
    // and leave the first one active on the store's panel.
    if (!engine->state().book) {
        try {
            auto registering = engine->account().registerDevice(chosen, name);
            co_await std::move(registering);
        } catch (...) {
            // Registering failed, so the screen is released; the rethrow lets m_runner report the
            // error.
            if (self) emit self->holdChanged(false);
            throw;
        }
        if (!self) co_return;
    }

    // The device exists from here on; a failed download keeps this screen with
    // its error.
    self->m_downloading = true;
    // No total is known yet: this shows the "wait" text over an empty bar, and the refresh inside
    // it makes both visible.
    self->setProgress(0, 0);
    // The download may report progress after the screen has gone, so the callback checks the
    // QPointer too.
    std::function<void(long long, long long)> progress = [self](long long done, long long total) {
        if (self) self->setProgress(done, total);
    };
    try {
        auto downloading = engine->catalogue().refresh(progress);
        co_await std::move(downloading);
    } catch (...) {
        // Only the progress is taken down. holdChanged(false) is not sent, so the screen stays
        // held and the button can start another attempt.
        if (self) {
            self->m_downloading = false;
            self->refresh();
        }
        throw;
    }
    if (!self) co_return;

    // The register may already have a session open on another device. Not
    // reading it is not an error here: the till reads it again later.
    try {
        auto reading = engine->outbox().refreshSession();
        co_await std::move(reading);
    } catch (...) {
    }
    if (!self) co_return;
    self->m_downloading = false;
    // The last use of self: a listener may replace the screen on this signal. The bar goes away
    // through busyChanged, which is connected to refresh.
    emit self->holdChanged(false);
}

QCoro::Task<void> RegistrationScreen::logout(QPointer<RegistrationScreen> self) {
    if (!self) co_return;
    auto leaving = self->m_engine.account().logout();
    // Nothing touches the screen after this wait, so it is not checked again.
    co_await std::move(leaving);
}

void RegistrationScreen::setProgress(long long done, long long total) {
    // A total of 0 means the size is not known, and the text says "wait" instead of a count.
    m_progressText->setText(total > 0 ? QStringLiteral("%1 / %2").arg(done).arg(total) : i18n::t(QStringLiteral("wait")));
    // The bar counts in thousandths: item counts may exceed an int.
    m_progress->setRange(0, 1000);
    // 340 of 1200 gives 340000 / 1200 = 283 thousandths. The product is computed in long long, the
    // clamp holds a count beyond the total at 1000, and a total of 0 skips the division.
    m_progress->setValue(total > 0 ? static_cast<int>(std::clamp(done * 1000 / total, 0LL, 1000LL)) : 0);
    refresh();
}

void RegistrationScreen::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("device.title")));
    m_intro->setText(i18n::t(QStringLiteral("device.intro")));
    m_noRegisters->setText(i18n::t(QStringLiteral("device.no_registers")));
    m_registerLabel->setText(i18n::t(QStringLiteral("device.register")));
    m_nameLabel->setText(i18n::t(QStringLiteral("device.name")));
    m_logout->setText(i18n::t(QStringLiteral("logout")));
    // The status and button texts depend on the current state, so refresh translates them.
    refresh();
}

void RegistrationScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Safe to call at any time once the widgets exist, since it only derives from current state. It
// must not change the text of m_name, whose textChanged signal leads back here.
void RegistrationScreen::refresh() {
    const bool reading = m_loader->busy();
    const bool busy = m_runner->busy();
    // m_loaded separates "not read yet" from "read, but none active", so the warning does not
    // appear while the list is still on its way.
    const bool hasRegisters = m_loaded && !m_registers.empty();

    m_status->setText(i18n::t(QStringLiteral("wait")));
    m_status->setVisible(reading);
    m_noRegisters->setVisible(m_loaded && m_registers.empty());
    m_form->setVisible(hasRegisters);
    // The choice and the name stay visible but fixed while an action runs.
    m_form->setEnabled(!busy);
    m_submit->setVisible(hasRegisters);
    m_submit->setText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("device.register_button")));
    // A name of spaces alone counts as empty, as it does in submit.
    m_submit->setEnabled(!busy && !m_name->text().trimmed().isEmpty());
    m_progressText->setVisible(m_downloading);
    m_progress->setVisible(m_downloading);
    // Logging out runs on m_runner as well, so it has to wait for a registration or download to
    // end.
    m_logout->setEnabled(!busy);

    // A failure to read the registers, or of the last action.
    const QString error = !m_runner->error().isEmpty() ? m_runner->error() : m_loader->error();
    // The box is emptied while an action runs, so an old failure does not stand beside a new
    // attempt.
    account_ui::setBoxText(m_error, busy ? QString() : error);
}
