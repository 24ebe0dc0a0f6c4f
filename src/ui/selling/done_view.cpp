/*
 * Shows the outcome of a finished sale: the change, the ticket number, whether it was saved
 * offline and whether it was printed. The constructor takes over the charge result and builds the
 * widgets, retranslate fills in the texts, and refresh sets what is visible and enabled from
 * m_result, the two runners and the printer settings. Reprinting and showing the ticket run as
 * coroutines on runners of their own, so one can be busy while the other stays usable. Runner
 * signals and engine changes lead back to refresh, and the next button accepts the dialog.
 */
#include "ui/selling/done_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/card_step.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/selling/ticket_preview.h"

namespace {

// The view's least width, and its button to go on selling.
constexpr int kMinimumWidth = 560;
constexpr int kNextWidth = 240;

}  // namespace

DoneView::DoneView(Engine& engine, selling::ChargeResult result, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_result(std::move(result)),
      m_printing(new ActionRunner(this)),
      m_showing(new ActionRunner(this)) {
    setObjectName(QStringLiteral("doneView"));
    setMinimumWidth(kMinimumWidth);
    m_currency = terminal::storeCurrency(engine.state());
    // Amounts need a currency to be formatted, so a store without one falls back to euros.
    if (m_currency.empty()) m_currency = "EUR";

    m_change = ui::makeLabel(
        QStringLiteral("change"),
        theme::sheet(QStringLiteral("font-size: @fontHero; font-weight: 800; color: @paidStrong;")),
        this);
    m_change->setTextFormat(Qt::PlainText);
    body()->addWidget(m_change);

    auto* numberRow = new QHBoxLayout();
    numberRow->setSpacing(theme::kSpace12);
    m_number = ui::makeLabel(QStringLiteral("number"),
                             theme::sheet(QStringLiteral("font-size: @fontHeading;")), this);
    m_number->setWordWrap(false);
    // Rich text is needed for the bold number, which is why retranslate escapes the parts it puts
    // in.
    m_number->setTextFormat(Qt::RichText);
    numberRow->addWidget(m_number);
    m_offline = new QLabel(this);
    m_offline->setObjectName(QStringLiteral("offlineBadge"));
    m_offline->setStyleSheet(theme::sheet(
        QStringLiteral("background: @pendingBg; color: @pending; border-radius: @radiusM;"
                       " padding: @space4 @space12; font-size: @fontBody; font-weight: 700;")));
    numberRow->addWidget(m_offline);
    numberRow->addStretch(1);
    body()->addLayout(numberRow);

    m_notPrinted = ui::makeLabel(QStringLiteral("notPrinted"), modal_style::warning(), this);
    body()->addWidget(m_notPrinted);
    m_reprintError = ui::makeLabel(QStringLiteral("reprintError"), modal_style::error(), this);
    body()->addWidget(m_reprintError);
    body()->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::kSpace12);
    m_reprint = new QPushButton(this);
    m_reprint->setObjectName(QStringLiteral("reprint"));
    m_reprint->setStyleSheet(modal_style::button());
    // Buttons in a QDialog are auto-default, so this one would answer Enter when focused; turning
    // that off leaves Enter to the next button.
    m_reprint->setAutoDefault(false);
    connect(m_reprint, &QPushButton::clicked, this, [this] {
        if (!m_result.sale_id) return;
        m_printing->run([self = QPointer<DoneView>(this), id = *m_result.sale_id] {
            return reprint(self, id);
        });
    });
    buttons->addWidget(m_reprint);
    m_showTicket = new QPushButton(this);
    m_showTicket->setObjectName(QStringLiteral("showTicket"));
    m_showTicket->setStyleSheet(modal_style::button());
    m_showTicket->setAutoDefault(false);
    connect(m_showTicket, &QPushButton::clicked, this, [this] {
        m_showing->run([self = QPointer<DoneView>(this)] { return showTicket(self); });
    });
    buttons->addWidget(m_showTicket);
    buttons->addStretch(1);
    body()->addLayout(buttons);
    // Going on selling has a row of its own: beside the two ticket buttons it
    // would squeeze their texts in the longer languages.
    auto* nextRow = new QHBoxLayout();
    nextRow->addStretch(1);
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setDefault(true);
    m_next->setMinimumWidth(kNextWidth);
    m_next->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { background: @accent; color: @onAccent; border: none; border-radius: "
        "@radiusL;"
        " font-size: @fontHeading; font-weight: 700; min-height: @touchKey; padding: 0 @space28; }"
        " QPushButton:pressed { background: @accentStrong; }"
        " QPushButton:focus { border: @ring solid @accentFaded; }")));
    connect(m_next, &QPushButton::clicked, this, &QDialog::accept);
    nextRow->addWidget(m_next);
    body()->addLayout(nextRow);

    connect(m_printing, &ActionRunner::busyChanged, this, &DoneView::refresh);
    connect(m_printing, &ActionRunner::errorChanged, this, &DoneView::refresh);
    connect(m_showing, &ActionRunner::busyChanged, this, &DoneView::refresh);
    connect(m_showing, &ActionRunner::errorChanged, this, &DoneView::refresh);
    connect(&m_engine, &Engine::changed, this, &DoneView::refresh);
    // Comes last because it writes to the widgets made above and ends in refresh, which sets their
    // first visibility.
    retranslate();
}

TicketPreview* DoneView::ticketPreview() const {
    return m_preview.data();
}

bool DoneView::reprinting() const {
    return m_printing->busy();
}

// Prints the ticket of a stored sale again from its id alone. If printing throws, m_result keeps
// its earlier printed flag.
QCoro::Task<void> DoneView::reprint(QPointer<DoneView> self, std::string saleId) {
    Engine* engine = &self->m_engine;
    // The server's ticket again, without opening the drawer.
    Json sale = Json::object();
    sale["id"] = saleId;
    sale["payments"] = Json::array();
    const bool printed = co_await engine->printing().printSaleTicket(std::move(sale), false);
    if (!self) co_return;
    // Works both ways: a successful reprint removes the "not printed" warning, and one that
    // returns false brings it back. No signal follows a change of m_result, so refresh is called
    // by hand.
    self->m_result.printed = printed;
    self->refresh();
}

// Fetches the ticket's bytes and opens them in a preview owned by this view. The view may be gone
// after the wait, so it is checked before it is touched again.
QCoro::Task<void> DoneView::showTicket(QPointer<DoneView> self) {
    Engine* engine = &self->m_engine;
    PrintingService::TicketJob job = co_await engine->printing().ticketFor(self->m_result);
    if (!self) co_return;
    // A preview still open is replaced, so repeated presses do not stack them up.
    if (self->m_preview) self->m_preview->deleteLater();
    const QString number = QString::fromStdString(self->m_result.number);
    self->m_preview = new TicketPreview(number, std::move(job.bytes), job.columns, self);
    // The preview deletes itself on closing, so m_preview has to be a pointer that becomes null by
    // itself.
    self->m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, unlike exec, so the coroutine ends here and does not wait for the
    // preview to be closed.
    self->m_preview->open();
}

// Rebuilds the texts from m_result, so it can run again whenever the language changes.
void DoneView::retranslate() {
    setTitle(i18n::t(QStringLiteral("sale.done")));
    m_change->setText(i18n::t(QStringLiteral("sale.change")) + QStringLiteral(": ") +
                      ui::leftToRightRun(selling::formatMoney(m_result.change, m_currency)));
    // Both parts are escaped before the tags are added: a "<" in a ticket number becomes "&lt;"
    // and shows as typed instead of starting markup. The left-to-right run keeps the number in
    // order within right-to-left text.
    m_number->setText(i18n::t(QStringLiteral("sale.ticket_number")).toHtmlEscaped() +
                      QStringLiteral(": <b>") +
                      ui::leftToRightRun(QString::fromStdString(m_result.number)).toHtmlEscaped() +
                      QStringLiteral("</b>"));
    m_offline->setText(i18n::t(QStringLiteral("sale.saved_offline")));
    m_notPrinted->setText(i18n::t(QStringLiteral("sale.not_printed")));
    m_reprint->setText(i18n::t(QStringLiteral("sale.reprint")));
    m_showTicket->setText(i18n::t(QStringLiteral("sale.show_ticket")));
    m_next->setText(i18n::t(QStringLiteral("sale.next")));
    refresh();
}

void DoneView::refresh() {
    m_offline->setVisible(m_result.offline);
    m_notPrinted->setVisible(!m_result.printed);
    // Both actions share one error label; when both have failed, the printing error is the one
    // shown.
    const QString error = m_printing->error().isEmpty() ? m_showing->error() : m_printing->error();
    m_reprintError->setText(error);
    m_reprintError->setVisible(!error.isEmpty());
    const bool printerSet = m_engine.state().config.printer.kind != "none";
    // Reprinting needs a sale id to send and a configured printer. An offline sale without an id
    // therefore hides this button but still offers to show its ticket.
    m_reprint->setVisible(m_result.sale_id.has_value() && printerSet);
    m_reprint->setEnabled(!m_printing->busy());
    // A sale made here keeps its job; a server's sale has its ticket there.
    m_showTicket->setVisible(m_result.sale_id.has_value() || m_result.offline);
    m_showTicket->setEnabled(!m_showing->busy());
}

// The event is passed on to the base class in either case, so its own handling still takes place.
void DoneView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}

// Focus is set at once and again from a zero timer, which fires back in the event loop, in case
// the rest of the showing moves it. The timer is tied to m_next and is dropped if the button is
// destroyed first.
void DoneView::showEvent(QShowEvent* event) {
    Modal::showEvent(event);
    // The next sale is one press (or Enter) away.
    QTimer::singleShot(0, m_next, [next = QPointer<QPushButton>(m_next)] {
        if (next) next->setFocus();
    });
    m_next->setFocus();
}
