/*
 * Shows the ledger of one account for one period, reading it over the back office link. The typed
 * text becomes an account in see(), load() starts the coroutine read(), and the answer lands in
 * m_ledger, from which refresh() derives what the widgets show. A ticket from m_turn ties an
 * answer to its request, so that only the latest one is taken in. Whoever replaces m_ledger also
 * raises m_ledgerRevision, by which refresh() knows that the table's rows are stale. A read needs
 * an account, a period and a connection; without one of them load() merely refreshes.
 */
#include "ui/backoffice/accounting/ledger_tab.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/accounting/table_model.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/backoffice/accounting/books_table.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

LedgerTab::LedgerTab(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link) {
    setObjectName(QStringLiteral("accLedgerTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace12);

    auto* pick = new QHBoxLayout();
    pick->setSpacing(theme::kSpace8);
    m_field = ui::makeField(QStringLiteral("accLedgerAccount"), theme::fieldStyle(), this);
    // Account numbers are typed; a suggestion brings its name along, which the rule ignores.
    m_field->setInputMethodHints(Qt::ImhPreferNumbers);
    m_suggestions = new QStringListModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setMaxVisibleItems(8);
    m_completer->popup()->setObjectName(QStringLiteral("accLedgerSuggestions"));
    m_completer->popup()->setStyleSheet(theme::sheet(QStringLiteral(
        "QAbstractItemView { font-size: @fontLead; background: @surface; color: @ink; padding: 0 @space12;"
        " selection-background-color: @accentSoft; selection-color: @accentStrong; }"
        "QAbstractItemView::item { min-height: @touch; }")));
    m_field->setCompleter(m_completer);
    m_see = ui::makeButton(QStringLiteral("accLedgerSee"), bo::primaryButtonStyle(), this);
    m_chosen = ui::makeLabel(QStringLiteral("accLedgerChosen"), bo::captionStyle(), this, Qt::PlainText);
    m_chosen->setWordWrap(false);
    pick->addWidget(m_field, 2);
    pick->addWidget(m_see);
    pick->addWidget(m_chosen, 3);
    column->addLayout(pick);
    connect(m_see, &QPushButton::clicked, this, &LedgerTab::see);
    // Return reaches see() even while the button is disabled; see() checks the text itself, so a
    // text that names no account does nothing.
    connect(m_field, &QLineEdit::returnPressed, this, &LedgerTab::see);
    // Each keystroke decides anew whether the button is enabled. This stays cheap because
    // refresh() lays the rows out again only when their key changes.
    connect(m_field, &QLineEdit::textChanged, this, &LedgerTab::refresh);
    // The text is set here before see() reads it back, so the picked suggestion is what gets
    // parsed, whether or not the completer has filled the field by then.
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& picked) {
        m_field->setText(picked);
        see();
    });

    m_hint = ui::makeLabel(QStringLiteral("accLedgerHint"), bo::noteStyle(), this, Qt::PlainText);
    // Without rows the notes stay under the field, not in the middle of the empty page.
    column->addWidget(m_hint, 0, Qt::AlignTop);
    m_errorLabel = bo::makeNotice(QStringLiteral("accLedgerError"), bo::Tone::Error, this);
    column->addWidget(m_errorLabel);

    m_figures = ui::makeBox(QStringLiteral("accLedgerFigures"), this);
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(theme::kSpace14);
    // Cards and names are paired by index: both arrays must keep the same order, which is also the
    // order on screen from the leading side.
    bo::FigureCard* cards[] = {&m_opening, &m_debit, &m_credit, &m_closing};
    const char* names[] = {"accLedgerOpeningCard", "accLedgerDebitCard", "accLedgerCreditCard", "accLedgerClosingCard"};
    for (int i = 0; i < 4; ++i) {
        QWidget* box = ui::makeBox(QString::fromLatin1(names[i]), m_figures);
        *cards[i] = bo::makeFigureCard(QString::fromLatin1(names[i]), box);
        figures->addWidget(box, 1);
    }
    column->addWidget(m_figures);

    m_empty = ui::makeLabel(QStringLiteral("accLedgerEmpty"), bo::noteStyle(), this, Qt::PlainText);
    column->addWidget(m_empty, 0, Qt::AlignTop);
    m_model = new accounting::TableModel(this, kPage);
    m_table = bo::makeBooksTable(QStringLiteral("accLedgerRows"), m_model, this, [](const QString&) {}, 2);
    // Two lines a row: the number over its journal, the concept over its account and partner.
    m_table->verticalHeader()->setDefaultSectionSize(theme::kTouchTarget + theme::kSpace8);
    m_table->setMinimumHeight(theme::kTouchTarget * 6);
    column->addWidget(m_table, 1);
    // Comes last because refresh() uses the child widgets and the four cards, which must all exist
    // by then.
    refresh();
}

// The same period again keeps the ledger and any read under way. m_loading is cleared here because
// a read that has lost its turn returns without touching it.
void LedgerTab::setPeriod(const accounting::Period& period) {
    if (period.from == m_period.from && period.to == m_period.to) return;
    m_period = period;
    m_ledger = nullptr;
    ++m_ledgerRevision;
    m_turn.forget();
    m_loading = false;
    m_error.clear();
    // A hidden tab starts no read here: its ledger stays null, shown as dashes, until a later
    // load() or takeLedger().
    if (isVisible()) load();
    refresh();
}

// The charts are compared by content, so handing over an equal one leaves the suggestion list
// alone. A different one also needs the refresh, as the chosen account's name comes from it.
void LedgerTab::setChart(const Json& chart) {
    if (chart == m_chart) return;
    m_chart = chart;
    m_suggestions->setStringList(accounting::accountSuggestions(m_chart));
    refresh();
}

void LedgerTab::showAccount(const QString& code) {
    m_field->setText(code);
    see();
}

// A text that names no account leaves the chosen account and its ledger as they were. Another
// account empties the ledger first, so that the old figures never stand beside the new name; the
// same account again keeps its figures on view while they are read anew.
void LedgerTab::see() {
    const std::optional<QString> account = accounting::ledgerAccount(m_field->text());
    if (!account) return;
    if (*account != m_account) {
        m_account = *account;
        m_ledger = nullptr;
        ++m_ledgerRevision;
    }
    load();
}

void LedgerTab::load() {
    if (m_account.isEmpty() || m_period.from.isEmpty() || !m_engine.state().online) {
        refresh();
        return;
    }
    // Set before the read starts: if the coroutine finished at once, setting it afterwards would
    // leave the tab loading with no read to end it.
    m_loading = true;
    m_error.clear();
    startDetached(read(QPointer<LedgerTab>(this), m_turn.take(), m_account, m_period.from, m_period.to), "LedgerTab::read");
    refresh();
}

// Static and given a QPointer, because the tab may be deleted while the call is awaited. The other
// parameters are values kept in the coroutine's frame, so a change of account or period in the
// meantime does not alter this request.
QCoro::Task<void> LedgerTab::read(QPointer<LedgerTab> self, unsigned ticket, QString account, QString from, QString to) {
    backoffice::Link& link = self->m_link;
    // The outcome stays in locals until the check after the await has shown that there is still a
    // tab to give it to.
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().generalLedger(account.toStdString(), from.toStdString(), to.toStdString()));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    // A read that is no longer the latest leaves m_loading and m_error alone, since they now
    // belong to whatever replaced it.
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_loading = false;
    self->m_error = error;
    // After an error, or an answer that is not an object, the previous ledger stays and the
    // revision does not move, so the rows are not rebuilt.
    if (error.isEmpty() && answer.is_object()) {
        self->m_ledger = std::move(answer);
        ++self->m_ledgerRevision;
    }
    self->refresh();
}

// Gives up the turn first, so that a read still under way cannot replace this ledger. The account
// is not taken from it: m_account must already be set, or refresh() keeps the figures and the
// table hidden.
void LedgerTab::takeLedger(const Json& ledger) {
    m_turn.forget();
    m_loading = false;
    m_error.clear();
    m_ledger = ledger;
    ++m_ledgerRevision;
    refresh();
}

// Works from the members alone and may be called at any time. Texts are set again on each call, so
// a change of language shows at the next one.
void LedgerTab::refresh() {
    const bool online = m_engine.state().online;
    const QString lang = i18n::currentLanguage();
    const std::string currency = bo::storeCurrency(m_engine.state());
    m_field->setPlaceholderText(i18n::t("acc.pick_account"));
    m_see->setText(i18n::t("acc.see"));
    // Nothing to see until the text names an account, nor without the connection.
    m_see->setEnabled(online && accounting::ledgerAccount(m_field->text()).has_value());
    const QString name = accounting::accountName(m_chart, m_account);
    m_chosen->setText(m_account.isEmpty() ? QString()
                                          : i18n::leftToRightRun(m_account) + (name.isEmpty() ? QString() : QStringLiteral(" · ") + name));
    m_chosen->setVisible(!m_account.isEmpty());
    // Beside the button in either direction, although the code and the name read left to right.
    bo::alignStart(m_chosen);
    m_hint->setText(i18n::t("acc.ledger_hint"));
    m_hint->setVisible(m_account.isEmpty());
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());

    const bool known = m_ledger.is_object();
    const accounting::LedgerFigures figures = accounting::ledgerFigures(m_ledger);
    // A dash stands for a ledger not yet read, as a zero would look like a real balance.
    const auto money = [&](long long cents) {
        return known ? i18n::leftToRightRun(accounting::moneyText(cents, currency)) : QStringLiteral("—");
    };
    m_opening.caption->setText(i18n::t("acc.opening"));
    m_opening.value->setText(money(figures.opening));
    m_debit.caption->setText(i18n::t("acc.debit"));
    m_debit.value->setText(money(figures.debit));
    m_credit.caption->setText(i18n::t("acc.credit"));
    m_credit.value->setText(money(figures.credit));
    m_closing.caption->setText(i18n::t("acc.closing"));
    m_closing.value->setText(money(figures.closing));
    // The full style is set each time, so the red of a negative balance goes away with the next
    // one: -1 cent is red, 0 is not.
    m_closing.value->setStyleSheet(bo::figureStyle() + (known && figures.closing < 0
        ? QStringLiteral("color: %1;").arg(bo::toneInk(bo::Tone::Error).name()) : QString()));
    for (const bo::FigureCard* card : {&m_opening, &m_debit, &m_credit, &m_closing}) {
        bo::alignStart(card->value);
        card->note->hide();
    }
    m_figures->setVisible(!m_account.isEmpty());

    // For example, revision 3 of account 430 in Spanish and euros gives "3|430|es|EUR". The key is
    // never empty, so the first refresh always sets the rows and their headers.
    const QString madeFor = QStringLiteral("%1|%2|%3|%4").arg(m_ledgerRevision).arg(m_account, lang, QString::fromStdString(currency));
    if (madeFor != m_rowsMadeFor) {
        m_rowsMadeFor = madeFor;
        m_model->setRows(accounting::ledgerRows(m_ledger, m_account, lang, currency),
                         {"inv.date", "acc.number", "acc.concept", "acc.debit", "acc.credit", "acc.balance"});
    }
    // The note and the table never show together. With no ledger and no read under way, after a
    // failure for instance, both stay hidden; a repeated read keeps the rows already there.
    const bool none = m_model->rows().empty();
    m_empty->setText(m_loading && !known ? i18n::t("inv.loading") : i18n::t("acc.ledger_empty"));
    m_empty->setVisible(!m_account.isEmpty() && none && (known || m_loading));
    m_table->setVisible(!m_account.isEmpty() && !none);
}
