/*
 * Builds the tabbed page of the store's books and decides when each tab reads from the server.
 * Choosing a tab, a period or an account changes a few fields, calls load() where something has to
 * be read, and ends in refresh(), which sets the texts and visibility again from those fields. The
 * journal and the ledger are asked to read for themselves, while the trial balance and the chart
 * are read here by detached coroutines. Each coroutine carries a ticket, and its answer counts
 * only while that ticket is the latest. A chart once read is kept and handed to the ledger and
 * accounts tabs on each refresh().
 */
#include "ui/backoffice/accounting/accounting_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/accounting/accounting.h"
#include "backoffice/accounting/table_model.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/accounting/accounts_tab.h"
#include "ui/backoffice/accounting/books_table.h"
#include "ui/backoffice/accounting/entries_tab.h"
#include "ui/backoffice/accounting/ledger_tab.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

AccountingView::AccountingView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link), m_period(accounting::kDefaultPeriod) {
    setObjectName(QStringLiteral("view_contabilidad"));
    // The page scrolls on a small screen; the journal's list scrolls itself.
    const bo::ScrollingPage scroll = bo::addScrollingPage(this, QStringLiteral("acc"));
    QWidget* page = scroll.page;
    QVBoxLayout* column = scroll.column;
    m_newEntry = bo::makePrimaryButton(QStringLiteral("accNewEntry"), QStringLiteral("web-browser"), page);
    connect(m_newEntry, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("libro-contable")); });
    m_top = bo::addPageTop(page, column, QStringLiteral("acc"), m_newEntry);

    m_body = ui::makeBox(QStringLiteral("accBody"), page);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::kSpace12);
    auto* tabRow = new QHBoxLayout();
    tabRow->setSpacing(theme::kSpace8);
    // A button group is exclusive by default, so checking one tab unchecks the one before;
    // showTab() relies on this and only ever checks.
    m_tabGroup = new QButtonGroup(this);
    m_entriesTab = ui::makeButton(QStringLiteral("accTabEntries"), theme::choiceButtonStyle(), m_body);
    m_balanceTab = ui::makeButton(QStringLiteral("accTabBalance"), theme::choiceButtonStyle(), m_body);
    m_ledgerTab = ui::makeButton(QStringLiteral("accTabLedger"), theme::choiceButtonStyle(), m_body);
    m_accountsTab = ui::makeButton(QStringLiteral("accTabAccounts"), theme::choiceButtonStyle(), m_body);
    for (QPushButton* tab : {m_entriesTab, m_balanceTab, m_ledgerTab, m_accountsTab}) {
        tab->setCheckable(true);
        m_tabGroup->addButton(tab);
        tabRow->addWidget(tab);
    }
    m_entriesTab->setChecked(true);
    tabRow->addStretch(1);
    m_choice = new QComboBox(m_body);
    m_choice->setObjectName(QStringLiteral("accPeriod"));
    m_choice->setStyleSheet(theme::fieldStyle());
    // Items start with no text and carry the choice itself as data. refresh() writes the
    // translated names, so a change of language keeps the items and the selection.
    for (const QString& choice : accounting::periodChoices()) m_choice->addItem(QString(), choice);
    m_choice->setCurrentIndex(static_cast<int>(accounting::periodChoices().indexOf(m_period)));
    // activated comes only from the user's own choice, not from setCurrentIndex(), so
    // choosePeriod() can set the index without being called again.
    connect(m_choice, &QComboBox::activated, this, [this](int i) { choosePeriod(m_choice->itemData(i).toString()); });
    tabRow->addWidget(m_choice);
    body->addLayout(tabRow);
    connect(m_entriesTab, &QPushButton::clicked, this, [this] { showTab(QStringLiteral("entries")); });
    connect(m_balanceTab, &QPushButton::clicked, this, [this] { showTab(QStringLiteral("balance")); });
    connect(m_ledgerTab, &QPushButton::clicked, this, [this] { showTab(QStringLiteral("ledger")); });
    connect(m_accountsTab, &QPushButton::clicked, this, [this] { showTab(QStringLiteral("accounts")); });
    // The view listens to its own signal. The tabs and the balance table all raise accountChosen,
    // so each choice reaches showLedger() by one route and a listener outside the view hears of it
    // too.
    connect(this, &AccountingView::accountChosen, this, &AccountingView::showLedger);

    m_pages = new QStackedWidget(m_body);
    m_entries = new EntriesTab(m_engine, m_link, m_pages);
    m_pages->addWidget(m_entries);
    connect(m_entries, &EntriesTab::panelRequested, this, &AccountingView::panelRequested);
    connect(m_entries, &EntriesTab::accountChosen, this, &AccountingView::accountChosen);

    m_balancePage = ui::makeBox(QStringLiteral("accBalancePage"), m_pages);
    auto* balance = new QVBoxLayout(m_balancePage);
    balance->setContentsMargins(0, 0, 0, 0);
    balance->setSpacing(theme::kSpace12);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    // The two arrays run in parallel: the card at each place is filled under the name at the same
    // place, so a new card goes into both and into the count of the loop.
    bo::FigureCard* cards[] = {&m_debit, &m_credit, &m_check};
    const char* names[] = {"accTotalDebitCard", "accTotalCreditCard", "accCheckCard"};
    for (int i = 0; i < 3; ++i) {
        QWidget* box = ui::makeBox(QString::fromLatin1(names[i]), m_balancePage);
        *cards[i] = bo::makeFigureCard(QString::fromLatin1(names[i]), box);
        figures->addWidget(box, 1);
    }
    balance->addLayout(figures);
    m_search = ui::makeField(QStringLiteral("accBalanceSearch"), theme::fieldStyle(), m_balancePage);
    balance->addWidget(m_search);
    // Typing filters the balance already in hand through refresh(); nothing is asked of the
    // server.
    connect(m_search, &QLineEdit::textChanged, this, &AccountingView::refresh);
    m_balanceErrorLabel = bo::makeNotice(QStringLiteral("accBalanceError"), bo::Tone::Error, m_balancePage);
    balance->addWidget(m_balanceErrorLabel);
    m_balanceEmpty = ui::makeLabel(QStringLiteral("accBalanceEmpty"), bo::noteStyle(), m_balancePage, Qt::PlainText);
    balance->addWidget(m_balanceEmpty);
    m_balanceRows = new accounting::TableModel(this);
    // The row's key is its account code, and a row without one chooses nothing. The last argument
    // makes column 1, the account's name, take the spare width.
    m_balanceTable = bo::makeBooksTable(QStringLiteral("accBalanceRows"), m_balanceRows, m_balancePage,
                                        [this](const QString& code) { if (!code.isEmpty()) emit accountChosen(code); }, 1);
    m_balanceTable->setMinimumHeight(theme::kTouchTarget * 6);
    balance->addWidget(m_balanceTable, 1);
    m_pages->addWidget(m_balancePage);
    m_ledger = new LedgerTab(m_engine, m_link, m_pages);
    m_pages->addWidget(m_ledger);
    m_accounts = new AccountsTab(m_engine, m_pages);
    m_pages->addWidget(m_accounts);
    connect(m_accounts, &AccountsTab::accountChosen, this, &AccountingView::accountChosen);
    connect(m_accounts, &AccountsTab::panelRequested, this, &AccountingView::panelRequested);
    body->addWidget(m_pages, 1);
    column->addWidget(m_body, 1);

    connect(&m_engine, &Engine::changed, this, [this] {
        // Back online: the shown tab is read again.
        const bool online = m_engine.state().online;
        // Only the step from offline to online reads again. Any other change of the engine, say
        // online before and after, just redraws. A hidden view skips the reading because
        // showEvent() loads when it is shown.
        if (online && !m_wasOnline && isVisible()) load();
        m_wasOnline = online;
        refresh();
    });
    // Taken from the engine as it is now, so that the first change reported while already online
    // does not pass for a return of the connection.
    m_wasOnline = m_engine.state().online;
    const accounting::Period period = accounting::periodOf(m_period, m_engine.now().toLocalTime().date());
    // The period is kept as a choice and turned into dates with today's local date. Both tabs get
    // those dates here, before the first load().
    m_entries->setPeriod(period);
    m_ledger->setPeriod(period);
    refresh();
}

// The journal and the accounts tab have actions of their own that depend on the rights, so they
// get a copy; the view keeps one for its new entry button.
void AccountingView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    m_entries->setRights(rights);
    m_accounts->setRights(rights);
    refresh();
}

void AccountingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing reads the current tab again, so the figures follow what changed on the server
    // meanwhile. The chart is the exception: load() reads it only when it is not in hand.
    if (m_engine.state().online) load();
}

// Changes the period for the journal, the balance and the ledger together. A choice that is not in
// periodChoices() is ignored and the current period stays.
void AccountingView::choosePeriod(const QString& choice) {
    if (!accounting::periodChoices().contains(choice)) return;
    m_period = choice;
    m_choice->setCurrentIndex(static_cast<int>(accounting::periodChoices().indexOf(choice)));
    // The balance in hand belongs to the old period, so it is dropped and the cards show dashes
    // until the new one arrives. A reading still under way loses its turn, and readBalance() then
    // returns before it clears the loading flag, which is why the flag is cleared here.
    m_balance = nullptr;
    m_balanceTurn.forget();
    m_balanceLoading = false;
    const accounting::Period period = accounting::periodOf(m_period, m_engine.now().toLocalTime().date());
    m_entries->setPeriod(period);
    m_ledger->setPeriod(period);
    // With another tab shown the balance is not read now. It stays null, and showTab() sees that
    // and loads it when the user turns to it.
    if (m_tab == QLatin1String("balance") && m_engine.state().online) load();
    refresh();
}

void AccountingView::showTab(const QString& tab) {
    static const QStringList kTabs = {"entries", "balance", "ledger", "accounts"};
    // An unknown name falls back to the journal, so the index looked up below is never -1.
    m_tab = kTabs.contains(tab) ? tab : QStringLiteral("entries");
    // Buttons and pages follow the order of kTabs: "ledger" is at 2, which gives m_ledgerTab and
    // m_ledger. A new tab has to take the same place in all three lists.
    QPushButton* buttons[] = {m_entriesTab, m_balanceTab, m_ledgerTab, m_accountsTab};
    QWidget* pages[] = {m_entries, m_balancePage, m_ledger, m_accounts};
    const auto at = static_cast<std::size_t>(kTabs.indexOf(m_tab));
    // A click has already checked the button; this is for calls from code, such as showLedger().
    buttons[at]->setChecked(true);
    m_pages->setCurrentWidget(pages[at]);
    // The journal is read again each time; the others when not in hand yet.
    const bool ledgerMissing = !m_ledger->ledger().is_object() && !m_ledger->loading();
    // The ledger tab depends on two readings, the account's ledger and the chart with the names,
    // and lacking either one is enough to call load().
    if (m_engine.state().online &&
        (m_tab == QLatin1String("entries") || (m_tab == QLatin1String("balance") && !m_balance.is_object()) ||
         (m_tab == QLatin1String("ledger") && (ledgerMissing || !m_chart.is_object())) ||
         (m_tab == QLatin1String("accounts") && !m_chart.is_object())))
        load();
    refresh();
}

void AccountingView::showLedger(const QString& code) {
    if (code.isEmpty()) return;
    // The account first, so that turning to the tab reads only its ledger.
    m_ledger->showAccount(code);
    showTab(QStringLiteral("ledger"));
}

// Reads what the shown tab needs, and does nothing offline. The dates are worked out again each
// time, so a view left open past midnight asks for the period as seen from the new day.
void AccountingView::load() {
    if (!m_engine.state().online) return;
    const accounting::Period period = accounting::periodOf(m_period, m_engine.now().toLocalTime().date());
    if (m_tab == QLatin1String("entries")) {
        m_entries->setPeriod(period);
        m_entries->load();
        return;
    }
    if (m_tab == QLatin1String("ledger") || m_tab == QLatin1String("accounts")) {
        // The ledger's suggestions and names come from the chart.
        if (!m_chart.is_object() && !m_chartLoading) loadChart();
        if (m_tab == QLatin1String("ledger")) {
            m_ledger->setPeriod(period);
            m_ledger->load();
        }
        refresh();
        return;
    }
    // Set before refresh() below, so that an empty balance page says it is loading instead of
    // having no rows.
    m_balanceLoading = true;
    startDetached(readBalance(QPointer<AccountingView>(this), m_balanceTurn.take(), period.from, period.to),
                  "AccountingView::readBalance");
    refresh();
}

// Static and holding a QPointer, because the view may be destroyed while the answer is on its way.
// The link is taken from the view before the wait, and the view is not touched again until it has
// been checked. The dates are passed by value and so live as long as the coroutine.
QCoro::Task<void> AccountingView::readBalance(QPointer<AccountingView> self, unsigned ticket, QString from, QString to) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().trialBalance(from.toStdString(), to.toStdString()));
    } catch (...) {
        // The task runs detached with no caller to catch anything, so a failure becomes text for
        // the page here.
        error = i18n::errorText(std::current_exception());
    }
    // When the view is gone or a newer reading has taken the turn, nothing is written. The loading
    // flag then belongs to the newer reading and must stay as it is.
    if (!self || !self->m_balanceTurn.isLatest(ticket)) co_return;
    self->m_balanceLoading = false;
    self->m_balanceError = error;
    // A failed reading, or an answer that is not an object, leaves the earlier balance of the same
    // period in place; the error then stands above the old rows.
    if (error.isEmpty() && answer.is_object()) self->m_balance = answer;
    self->refresh();
}

// The flag keeps load() from starting a second reading while this one runs, and the old error goes
// so that it is not shown during the new attempt. The caller redraws afterwards.
void AccountingView::loadChart() {
    m_chartLoading = true;
    m_chartError.clear();
    startDetached(readChart(QPointer<AccountingView>(this), m_chartTurn.take()), "AccountingView::readChart");
}

QCoro::Task<void> AccountingView::readChart(QPointer<AccountingView> self, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().ledgerAccounts());
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_chartTurn.isLatest(ticket)) co_return;
    self->m_chartLoading = false;
    self->m_chartError = error;
    // Once the chart is an object no later load() asks for it again. After a failure it stays
    // null, so the next showing or turn to a tab that needs it tries again.
    if (error.isEmpty() && answer.is_object()) self->m_chart = answer;
    self->refresh();
}

// Redraws everything from the fields and starts no reading, so it may be called at any time, also
// before the first answer. It must not call load(), which itself ends here.
void AccountingView::refresh() {
    const bool online = m_engine.state().online;
    const bool edit = permission::may(permission::Action::EditAccounting, m_rights);
    // Offline the view holds the notice alone.
    m_top.refresh(i18n::t("acc.title"), i18n::t("acc.subtitle"), i18n::t("acc.offline"), !online);
    m_body->setVisible(online);
    m_newEntry->setText(i18n::t("acc.new_entry"));
    // The right decides whether the button is there at all, the connection whether it can be
    // pressed.
    m_newEntry->setVisible(edit);
    m_newEntry->setEnabled(online);
    m_entriesTab->setText(i18n::t("acc.tab.entries"));
    m_balanceTab->setText(i18n::t("acc.tab.balance"));
    m_ledgerTab->setText(i18n::t("acc.tab.ledger"));
    m_accountsTab->setText(i18n::t("acc.tab.accounts"));
    for (QPushButton* tab : {m_entriesTab, m_balanceTab, m_ledgerTab, m_accountsTab}) {
        // The chosen tab is set in bold: room for its bold text either way.
        QFont bold = tab->font();
        bold.setWeight(QFont::Bold);
        tab->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(tab->text()) + theme::kSpace32 + theme::kSpace8);
    }
    // The chart has no period.
    m_choice->setVisible(m_tab != QLatin1String("accounts"));
    m_choice->setAccessibleName(i18n::t("rep.period"));
    for (int i = 0; i < m_choice->count(); ++i)
        m_choice->setItemText(i, i18n::t(QStringLiteral("acc.period.") + m_choice->itemData(i).toString()));
    m_entries->refresh();
    // Handed over on each redraw, so a chart that arrives late reaches the ledger without a
    // separate signal.
    m_ledger->setChart(m_chart);
    m_ledger->refresh();
    // setChart() redraws the accounts tab itself, so no refresh() of that tab follows, unlike the
    // two above.
    m_accounts->setChart(m_chart, m_chartLoading, m_chartError);

    // Tells a balance not yet read from one that adds up to zero: the first shows dashes, the
    // second real amounts. The totals below are used only when this is true.
    const bool known = m_balance.is_object();
    const std::string currency = bo::storeCurrency(m_engine.state());
    const accounting::Sums totals = accounting::totals(m_balance);
    m_debit.caption->setText(i18n::t("acc.total_debit"));
    m_credit.caption->setText(i18n::t("acc.total_credit"));
    m_check.caption->setText(i18n::t("acc.check"));
    // The amount is wrapped as a left-to-right run so that its sign, digits and currency keep
    // their order in a right-to-left language.
    m_debit.value->setText(known ? i18n::leftToRightRun(accounting::moneyText(totals.debit, currency)) : QStringLiteral("—"));
    m_credit.value->setText(known ? i18n::leftToRightRun(accounting::moneyText(totals.credit, currency)) : QStringLiteral("—"));
    m_check.value->setText(!known ? QStringLiteral("—") : i18n::t(totals.balanced() ? "acc.balanced" : "acc.not_balanced"));
    // The colour is added behind the common figure style, and the whole sheet is set each time, so
    // the colour of an earlier result does not linger when the balance is dropped.
    m_check.value->setStyleSheet(bo::figureStyle() + (known ? QStringLiteral("color: %1;").arg(
        bo::toneInk(totals.balanced() ? bo::Tone::Ok : bo::Tone::Error).name()) : QString()));
    m_check.note->setText(i18n::t("acc.check_note"));
    for (const bo::FigureCard* card : {&m_debit, &m_credit, &m_check}) {
        bo::alignStart(card->value);
        card->note->setVisible(!card->note->text().isEmpty());
    }
    m_search->setPlaceholderText(i18n::t("acc.search_account"));
    m_balanceErrorLabel->setText(m_balanceError);
    m_balanceErrorLabel->setVisible(!m_balanceError.isEmpty());
    m_balanceRows->setRows(accounting::balanceRows(m_balance, m_search->text(), currency),
                           {"acc.account", "acc.name", "acc.opening", "acc.debit", "acc.credit", "acc.closing"});
    // The loading text appears only with no balance in hand; reading again over a known one leaves
    // its rows on show.
    m_balanceEmpty->setText(m_balanceLoading && !known ? i18n::t("inv.loading") : i18n::t("acc.balance_empty"));
    // The row count decides, not the balance, so a search without a match also brings up the note
    // and hides the table.
    m_balanceEmpty->setVisible(m_balanceRows->rowCount() == 0);
    m_balanceTable->setVisible(m_balanceRows->rowCount() > 0);
}

void AccountingView::changeEvent(QEvent* event) {
    // The tabs are redrawn through refresh() as well, so one event renews the texts of the whole
    // view.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
