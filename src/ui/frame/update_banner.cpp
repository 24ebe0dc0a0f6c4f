/*
 * Shows an offered update and drives its installation, either from the store or by a version's
 * installer. Changes of the flags, the check, the engine and the language end in refresh, which
 * gathers a fresh input, lets update::bannerView decide what to show and copies that onto the
 * widgets. An install, by press or mandatory, must first get a true from startInstall on the
 * shared flags; its coroutine then runs detached and reports back through endInstall. Both
 * coroutines may outlive the banner, so they hold it by QPointer and the flags and port by
 * reference, which must therefore live longer.
 */
#include "ui/frame/update_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "base/app_log.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "update/update_flags.h"
#include "update/update_port.h"

namespace {

// The first sheet picks the colours by kind, error or pending; the second is common to both.
QString sheetFor(bool errorKind) {
    return theme::sheet(
        errorKind
            ? QStringLiteral("#updateBanner { background: @errorBg; border-bottom: @hairline solid @error; }"
                             "#updateBanner QLabel { color: @errorStrong; }")
            : QStringLiteral("#updateBanner { background: @pendingBg; border-bottom: @hairline solid @warning; }"
                             "#updateBanner QLabel { color: @warningInk; }")) +
           theme::sheet(QStringLiteral(
               "#updateInstall { color: @pending; font-weight: 600; border: none; background: transparent;"
               " text-decoration: underline; min-height: @touch; padding: 0 @space8; }"
               " #updateInstall:disabled { color: @warningFadedInk; }"
               " #updateProgress { border: none; background: @surface; border-radius: @radiusBar;"
               " max-height: @space8; min-height: @space8; }"
               " #updateProgress::chunk { background: @warning; border-radius: @radiusBar; }"));
}

}  // namespace

UpdateBanner::UpdateBanner(Engine& engine, update::UpdateFlags& flags, update::UpdatePort& port,
                           QWidget* parent, std::chrono::milliseconds interval)
    : QWidget(parent), m_engine(engine), m_flags(flags), m_port(port),
      m_check(new update::UpdateCheck(port, interval, this)) {
    setObjectName(QStringLiteral("updateBanner"));
    // A QWidget subclass paints no stylesheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::kSpace20, theme::kSpace8, theme::kSpace20, theme::kSpace8);
    row->setSpacing(theme::kSpace12);
    auto* column = new QVBoxLayout();
    column->setSpacing(theme::kSpace6);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("updateText"));
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("updateProgress"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("updateInstall"));
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, &UpdateBanner::pressed);
    connect(m_check, &update::UpdateCheck::changed, this, &UpdateBanner::refresh);
    connect(&m_flags, &update::UpdateFlags::changed, this, &UpdateBanner::refresh);
    connect(&m_engine, &Engine::changed, this, [this] {
        m_check->setOnline(m_engine.state().online);
        refresh();
    });
    // The engine's signal only tells of later changes, so the online state is passed on once here,
    // before the first refresh reads the check.
    m_check->setOnline(m_engine.state().online);
    refresh();
}

// True while a sale is open, a charge or bank step runs, or the engine still holds a pending,
// prepaid, attempt or outcome value. One non-null value is enough: an outcome still present keeps
// the till busy after charging has gone false.
bool UpdateBanner::busy() const {
    const EngineState& state = m_engine.state();
    return m_flags.saleOpen() || state.charging || state.bankBusy || !state.pending.is_null() ||
           !state.prepaid.is_null() || !state.attempt.is_null() || !state.outcome.is_null();
}

update::BannerInput UpdateBanner::input() const {
    update::BannerInput in;
    in.store = m_check->storeCheck();
    in.newer = m_check->newerVersion();
    in.progress = m_progress;
    in.shownOutcome = m_shownOutcome;
    in.updating = m_flags.updating();
    in.lastOutcome = m_flags.lastOutcome();
    in.busy = busy();
    in.online = m_engine.state().online;
    return in;
}

QString UpdateBanner::text() const {
    return m_text->text();
}

void UpdateBanner::refresh() {
    const update::BannerInput in = input();
    const update::BannerView view = update::bannerView(in);
    setVisible(view.route != update::BannerRoute::None);
    // With no route the rest is skipped, the mandatory install included, and the hidden widgets
    // keep their old texts.
    if (view.route == update::BannerRoute::None) return;
    setStyleSheet(sheetFor(view.errorKind));
    // A version number and a percentage read left to right in any language.
    m_text->setText(i18n::t(QString::fromStdString(view.textKey),
                            {{QStringLiteral("version"), ui::leftToRightRun(QString::fromStdString(view.version))},
                             {QStringLiteral("percent"),
                              view.percent.empty() ? QString()
                                                   : ui::leftToRightRun(QString::fromStdString(view.percent))}}));
    m_bar->setVisible(view.showBar);
    if (view.barValue) {
        // Restores the range that an earlier refresh without a value may have set to 0..0;
        // otherwise the bar would go on running and show no value.
        m_bar->setRange(0, 100);
        m_bar->setValue(*view.barValue);
    } else {
        m_bar->setRange(0, 0);  // runs without a value
    }
    m_button->setVisible(view.showButton);
    m_button->setText(i18n::t(QString::fromStdString(view.buttonKey)));
    m_button->setEnabled(view.buttonEnabled);
    m_button->setToolTip(view.afterSaleTooltip ? i18n::t(QStringLiteral("update.after_sale")) : QString());

    // Mandatory store updates do not wait for a press, only for an idle till.
    if (update::mandatoryInstallDue(in, m_flags.saleOpen()) && m_flags.startInstall()) {
        startDetached(installFromStore(QPointer<UpdateBanner>(this)), "UpdateBanner::installFromStore");
    }
}

// Works from a fresh view and not from what the button showed, so a press that arrives after the
// till became busy is judged by the current state. The version is checked before startInstall,
// because claiming an install with no version to fetch would leave no coroutine to call
// endInstall.
void UpdateBanner::pressed() {
    const update::BannerView view = update::bannerView(input());
    if (!view.buttonEnabled) return;
    if (view.route == update::BannerRoute::Store) {
        if (!m_flags.startInstall()) return;
        startDetached(installFromStore(QPointer<UpdateBanner>(this)), "UpdateBanner::installFromStore");
        return;
    }
    const std::optional<std::string> version = m_check->newerVersion();
    if (!version || !m_flags.startInstall()) return;
    startDetached(installVersion(QPointer<UpdateBanner>(this), *version), "UpdateBanner::installVersion");
}

// The banner must exist when this starts, since self is read unchecked up to the wait; after it,
// self is checked before use. Flags and port are taken out beforehand so that endInstall is
// reached even when the banner is gone.
QCoro::Task<void> UpdateBanner::installVersion(QPointer<UpdateBanner> self, std::string version) {
    update::UpdateFlags& flags = self->m_flags;
    update::UpdatePort& port = self->m_port;
    self->m_shownOutcome.reset();
    self->m_progress = update::Progress{"descargando", 0, std::nullopt};
    self->refresh();
    std::optional<std::string> outcome;
    // Named before the wait: a lambda made inside a co_await expression is
    // miscompiled by some compilers.
    std::function<void(const update::Progress&)> show = [self](const update::Progress& progress) {
        if (!self) return;
        self->m_progress = progress;
        self->refresh();
    };
    try {
        co_await port.installVersion(version, std::move(show));
    } catch (const std::exception& e) {
        // The port signals a cancel by an exception with exactly this text; it ends as "canceled"
        // and is not logged. Success throws nothing and leaves outcome empty.
        outcome = std::string(e.what()) == "cancelada" ? "canceled" : "failed";
        // The banner only says that it failed; the reason (no signature, a
        // dropped download, no administrator's consent) is for support.
        if (outcome == "failed") app_log::failure("installVersion", std::current_exception());
    } catch (...) {
        outcome = "failed";
        app_log::failure("installVersion", std::current_exception());
    }
    if (self) {
        // Settled before endInstall, so a refresh it brings about finds the final outcome and no
        // leftover progress.
        self->m_shownOutcome = outcome;
        self->m_progress.reset();
    }
    flags.endInstall(outcome);
}

QCoro::Task<void> UpdateBanner::installFromStore(QPointer<UpdateBanner> self) {
    update::UpdateFlags& flags = self->m_flags;
    update::UpdatePort& port = self->m_port;
    // Starts as failed, so an exception or an unknown answer needs only to be logged; the known
    // answers overwrite it.
    std::optional<std::string> outcome = "failed";
    bool upToDate = false;
    try {
        const std::string answer = co_await port.installFromStore();
        if (answer == "al_dia") {
            upToDate = true;
            outcome.reset();
        } else if (answer == "cancelada") {
            outcome = "canceled";
        } else if (answer == "instalada") {
            outcome.reset();
        } else {
            app_log::failure("installFromStore",
                             std::make_exception_ptr(std::runtime_error("the store answered " + answer)));
        }
    } catch (...) {
        app_log::failure("installFromStore", std::current_exception());
    }
    // An up-to-date answer contradicts the offer on show, so the check is told to forget it before
    // endInstall is called.
    if (self && upToDate) self->m_check->forgetStoreCheck();
    flags.endInstall(outcome);
}

void UpdateBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
