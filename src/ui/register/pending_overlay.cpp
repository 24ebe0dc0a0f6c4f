/*
 * Lists the outbox events still unsent and lets the cashier send them or settle an unanswered
 * charge. Reading and acting use separate runners: m_loader runs load, whose result showEvents
 * turns into rows, while m_runner runs send and checkPending and alone decides busy. Copies of the
 * device book and the sync result, kept from the last comparison, tell whether an engine change
 * concerns the list at all. Everything outside the rows is set by refresh from the engine state
 * and both runners.
 */
#include "ui/register/pending_overlay.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/json_fields.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/register/session_overlay.h"

namespace {

// The queue's table: the overlay, and its number and date columns lined up row under row.
constexpr int kMinimumWidth = 980;
constexpr int kMinimumHeight = 620;
constexpr int kSequenceWidth = 64;
constexpr int kMomentWidth = 170;

// Gives an empty string when textAt finds nothing, so an incomplete payload still makes a row.
QString textField(const Json& object, const char* name) {
    return QString::fromStdString(
        json_fields::strict::textAt(object, name).value_or(std::string()));
}

// Falls back to 0 in the same way as textField.
double numberField(const Json& object, const char* name) {
    return json_fields::strict::numberAt(object, name).value_or(0);
}

// Gives an empty code while the engine has no fiscal rules or they hold no currency; the amounts
// are then formatted with that empty code.
QString currencyOf(const EngineState& state) {
    if (!state.fiscal || !state.fiscal->rules.is_object()) return {};
    return textField(state.fiscal->rules, "currency_code");
}

// The moment of an event in the computer's time zone, in the interface's format.
QString localMoment(const std::string& iso) {
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs);
    // A moment that cannot be parsed is shown as it was stored, so the row still says something
    // about its time.
    if (!moment.isValid()) return QString::fromStdString(iso);
    return i18n::shortDateTime(moment, i18n::currentLanguage());
}

// An amount inside right-to-left text keeps its own left-to-right order.
QString isolatedMoney(double amount, const std::string& currency) {
    const QString money = selling::formatMoney(amount, currency);
    if (i18n::currentLanguage() != QLatin1String("ar")) return money;
    return ui::leftToRightRun(money);
}

// Starts from the information colours and replaces them for the three statuses named here, so a
// status not listed still gets a readable badge. Size and shape are common to all of them.
QString statusStyle(const std::string& status) {
    QString colours = theme::sheet(QStringLiteral("color: @info; background: @infoBg;"));
    if (status == "error")
        colours = theme::sheet(QStringLiteral("color: @error; background: @errorBg;"));
    if (status == "pending")
        colours = theme::sheet(QStringLiteral("color: @pending; background: @pendingBg;"));
    if (status == "applied")
        colours = theme::sheet(QStringLiteral("color: @paidInk; background: @paidBg;"));
    return theme::sheet(QStringLiteral("font-size: @fontCaption; font-weight: 600; border-radius: "
                                       "@radiusM; padding: @space4 @space12; ")) +
           colours;
}

}  // namespace

// Every type other than "sale" is described as a cash movement. In its payload only "out" gives
// the cash-out text; any other value, or none, gives cash-in. A movement with type "out" and
// amount 20 thus reads as the cash-out text, the dot and 20 formatted as money.
QString pendingEventText(const outbox::OutboxEvent& event, const QString& currencyCode) {
    const std::string currency = currencyCode.toStdString();
    const QString dot = QStringLiteral(" · ");
    if (event.type == "sale") {
        return textField(event.payload, "number") + dot +
               isolatedMoney(numberField(event.payload, "amount_due"), currency);
    }
    const QString kind = textField(event.payload, "type") == QLatin1String("out")
                             ? i18n::t(QStringLiteral("session.cash_out"))
                             : i18n::t(QStringLiteral("session.cash_in"));
    return kind + dot + isolatedMoney(numberField(event.payload, "amount"), currency);
}

// The translation key is built from the status itself: "pending" looks up
// "pending.status.pending". A new status therefore needs its own entry in the translations.
QString pendingStatusText(const std::string& status) {
    return i18n::t(QStringLiteral("pending.status.") + QString::fromStdString(status));
}

PendingOverlay::PendingOverlay(Engine& engine, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_loader(new ActionRunner(this)),
      m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("pendingOverlay"));
    setTitle(i18n::t(QStringLiteral("pending.title")));
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* uncertainRow = new QHBoxLayout();
    m_uncertain = ui::makeLabel(QStringLiteral("pendingUncertain"), modal_style::warning(), this);
    m_uncertain->setText(i18n::t(QStringLiteral("pending.uncertain")));
    uncertainRow->addWidget(m_uncertain, 1);
    m_check = new QPushButton(i18n::t(QStringLiteral("pending.check")), this);
    m_check->setObjectName(QStringLiteral("pendingCheck"));
    m_check->setStyleSheet(modal_style::button());
    uncertainRow->addWidget(m_check, 0, Qt::AlignVCenter);
    body()->addLayout(uncertainRow);

    m_syncError = ui::makeLabel(QStringLiteral("pendingSyncError"), modal_style::error(), this);
    body()->addWidget(m_syncError);

    const ui::ScrollingColumn rows = ui::scrollingColumn(this, theme::kSpace8, theme::kSpace8);
    QWidget* list = rows.content;
    m_rows = rows.column;
    m_none = ui::makeLabel(QStringLiteral("pendingNone"),
                           theme::sheet(QStringLiteral(
                               "font-size: @fontNotice; color: @paidInk; padding: @space12 0;")),
                           list);
    m_none->setText(i18n::t(QStringLiteral("pending.none")));
    m_none->hide();
    m_rows->addWidget(m_none);
    // The stretch below the rows keeps a short list at the top of the scrolling area.
    m_rows->addStretch(1);
    body()->addWidget(rows.area, 1);

    m_error = ui::makeLabel(QStringLiteral("pendingError"), modal_style::error(), this);
    body()->addWidget(m_error);
    m_send = new QPushButton(i18n::t(QStringLiteral("pending.send")), this);
    m_send->setObjectName(QStringLiteral("pendingSend"));
    m_send->setMinimumHeight(theme::kTouchXxl);
    m_send->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { font-size: @fontNotice; font-weight: 700; border: none; border-radius: "
        "@radiusM;"
        " background: @accent; color: @onAccent; min-height: @touchXxl; padding: 0 @space28; }"
        " QPushButton:pressed { background: @accentStrong; }"
        " QPushButton:disabled { background: @accentFaded; }")));
    body()->addWidget(m_send, 0, Qt::AlignRight);

    connect(m_send, &QPushButton::clicked, this, [this] {
        m_runner->run([self = QPointer<PendingOverlay>(this)] { return send(self); });
    });
    connect(m_check, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the click is dropped here as well as by the
        // disabled button.
        if (!m_pendingCheck) return;
        m_runner->run([self = QPointer<PendingOverlay>(this)] { return checkPending(self); });
    });
    // Both runners refresh the overlay, because the error label can show the failure of either.
    for (ActionRunner* runner : {m_loader, m_runner}) {
        connect(runner, &ActionRunner::busyChanged, this, &PendingOverlay::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &PendingOverlay::refresh);
    }
    connect(m_loader, &ActionRunner::finished, this, [this] {
        if (!m_reloadAgain) return;
        m_reloadAgain = false;
        reloadIfChanged();
    });
    // refresh runs even when the list needs no new read: the connection, the unanswered charge and
    // the sync error can change while book and sync stay the same.
    connect(&engine, &Engine::changed, this, [this] {
        reloadIfChanged();
        refresh();
    });

    refresh();
    // The state is noted before the first read starts, so the next engine change is compared with
    // what held at this point. A missing book is kept as JSON null, which differs from any book
    // that arrives later.
    m_seenBook = engine.state().book ? Json(*engine.state().book) : Json(nullptr);
    m_seenSync = engine.state().sync;
    m_loader->run([self = QPointer<PendingOverlay>(this)] { return load(self); });
}

// refresh follows because the check button's enabled state depends on whether a callback is set.
void PendingOverlay::setPendingCheck(PendingCheck check) {
    m_pendingCheck = std::move(check);
    refresh();
}

QStringList PendingOverlay::rowTexts() const {
    return m_rowTexts;
}

// The label's own hidden flag is read, so the text is reported even while the overlay itself is
// not on show.
QString PendingOverlay::syncErrorText() const {
    return m_syncError->isHidden() ? QString() : m_syncError->text();
}

QString PendingOverlay::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

// Only the cashier's actions count. Reading the list in the background does not make the overlay
// busy.
bool PendingOverlay::busy() const {
    return m_runner->busy();
}

// The overlay may be closed and destroyed while the outbox reads, so self is tested again after
// the co_await before the rows are touched.
QCoro::Task<void> PendingOverlay::load(QPointer<PendingOverlay> self) {
    auto reading = self->m_engine.outbox().unsent();
    std::vector<outbox::OutboxEvent> events = co_await std::move(reading);
    if (!self) co_return;
    self->showEvents(std::move(events));
}

// After the attempt, being offline counts as a failure only if events remain: with 3 unsent the
// task ends in NetworkError, with 0 it ends quietly. If the overlay is gone by then, nothing is
// thrown.
QCoro::Task<void> PendingOverlay::send(QPointer<PendingOverlay> self) {
    auto syncing = self->m_engine.outbox().syncNow();
    co_await std::move(syncing);
    // Offline the queue simply stays: the cashier who asked is told why.
    if (self && !self->m_engine.state().online && self->m_engine.state().unsent > 0)
        throw NetworkError();
}

QCoro::Task<void> PendingOverlay::checkPending(QPointer<PendingOverlay> self) {
    // The callback is copied into the coroutine. A lambda's captures live in the function object,
    // so they stay alive through the co_await even if setPendingCheck replaces the member or the
    // overlay is destroyed.
    PendingCheck check = self->m_pendingCheck;
    co_await check();
}

void PendingOverlay::reloadIfChanged() {
    const EngineState& state = m_engine.state();
    const Json book = state.book ? Json(*state.book) : Json(nullptr);
    // The comparison is by content, against copies, so engine changes that touch neither value
    // cost no read of the outbox.
    if (book == m_seenBook && state.sync == m_seenSync) return;
    m_seenBook = book;
    m_seenSync = state.sync;
    if (m_loader->busy()) {
        m_reloadAgain = true;  // read once more when the current read ends
        return;
    }
    m_loader->run([self = QPointer<PendingOverlay>(this)] { return load(self); });
}

// Builds the whole list anew from the events in the order given. Rows, widget pointers and texts
// are replaced together, so rowTexts matches what is on screen.
void PendingOverlay::showEvents(std::vector<outbox::OutboxEvent> events) {
    // Deleting a widget also takes it out of its layout, so m_rows is left with m_none and the
    // stretch. The pointers dangle from here until the clear below.
    for (QWidget* row : m_rowWidgets) delete row;
    m_rowWidgets.clear();
    m_rowTexts.clear();
    const QString currency = currencyOf(m_engine.state());
    // The rows share the parent of m_none, which the constructor created inside the scrolling
    // area.
    QWidget* list = m_none->parentWidget();
    int index = 0;
    for (const outbox::OutboxEvent& event : events) {
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("pendingRow"));
        // Lets a plain QWidget paint the background and border that its style sheet gives it. The
        // selector by object name keeps that border off the labels inside.
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(
            theme::sheet(QStringLiteral("QWidget#pendingRow { border: @hairline solid @lineSoft; "
                                        "border-radius: @radiusM; background: "
                                        "@surface; }")));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(theme::kSpace16, theme::kSpace10, theme::kSpace16,
                                   theme::kSpace10);
        column->setSpacing(theme::kSpace4);
        auto* line = new QHBoxLayout();
        line->setSpacing(theme::kSpace18);
        auto* sequence = ui::makeLabel(
            QStringLiteral("pendingSequence"),
            theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 700;")), row);
        sequence->setText(QString::number(event.sequence));
        // The minimum widths here and on the moment make the columns line up, since each row has a
        // layout of its own and knows nothing of the others.
        sequence->setMinimumWidth(kSequenceWidth);
        ui::keepLeftToRight(sequence);
        auto* moment = ui::makeLabel(
            QStringLiteral("pendingMoment"),
            theme::sheet(QStringLiteral("font-size: @fontBody; color: @muted;")), row);
        moment->setText(localMoment(event.occurred_at));
        ui::keepLeftToRight(moment);
        moment->setMinimumWidth(kMomentWidth);
        auto* what = ui::makeLabel(QStringLiteral("pendingWhat"),
                                   theme::sheet(QStringLiteral("font-size: @fontLead;")), row);
        what->setText(pendingEventText(event, currency));
        auto* status =
            ui::makeLabel(QStringLiteral("pendingStatus"), statusStyle(event.status), row);
        status->setWordWrap(false);
        status->setText(pendingStatusText(event.status));
        line->addWidget(sequence);
        line->addWidget(moment);
        line->addWidget(what, 1);
        line->addWidget(status);
        column->addLayout(line);
        QStringList texts{sequence->text(), moment->text(), what->text(), status->text()};
        // The error may be absent or present but empty; neither adds a second line to the row.
        if (event.error && !event.error->empty()) {
            auto* reason = ui::makeLabel(
                QStringLiteral("pendingEventError"),
                theme::sheet(QStringLiteral("font-size: @fontCaption; color: @error;")), row);
            reason->setText(QString::fromStdString(*event.error));
            column->addWidget(reason);
            texts.append(reason->text());
        }
        // Inserting from index 0 keeps the rows above m_none and the stretch. With two events the
        // rows take 0 and 1, m_none moves to 2 and the stretch to 3.
        m_rows->insertWidget(index++, row);
        row->show();  // at once, not at the layout's next pass
        m_rowWidgets.push_back(row);
        // A row without an error has four parts, the sequence, moment, description and status; an
        // error becomes a fifth.
        m_rowTexts.append(texts.join(QStringLiteral(" | ")));
    }
    // Set only once a read has succeeded, so an empty list is not announced while the first read
    // still runs or after it failed.
    m_loaded = true;
    refresh();
}

void PendingOverlay::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner->busy();
    const bool uncertain = !state.pending.is_null();
    m_uncertain->setVisible(uncertain);
    m_check->setVisible(uncertain);
    // The check needs an unanswered charge, a connection, no running action and a callback; if one
    // is missing the button stays visible but disabled.
    m_check->setEnabled(uncertain && state.online && !busy && m_pendingCheck);
    m_syncError->setText(state.syncError ? QString::fromStdString(*state.syncError) : QString());
    m_syncError->setVisible(state.syncError.has_value());
    m_none->setVisible(m_loaded && m_rowWidgets.empty());
    // One label serves both runners. The failure of an action the cashier asked for goes before a
    // failure to read the list.
    const QString error = !m_runner->error().isEmpty() ? m_runner->error() : m_loader->error();
    m_error->setText(error);
    m_error->setVisible(!busy && !error.isEmpty());
    // A synchronisation may also be running without this button, so the outbox is asked as well as
    // the runner.
    m_send->setEnabled(!busy && !m_engine.outbox().syncRunning());
    m_send->setText(i18n::t(busy ? QStringLiteral("wait") : QStringLiteral("pending.send")));
}
