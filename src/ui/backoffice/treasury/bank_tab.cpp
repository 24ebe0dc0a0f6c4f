/*
 * Lists bank accounts as cards and their statement lines as a filtered, growing table. load reads
 * the accounts, and their answer, good or bad, leads on to reloadLines; the cards, the search and
 * the two choices each change m_filter and end in reloadLines as well. The reads are coroutines
 * that take a ticket when started and drop their answer if a newer read has taken one since.
 * Handlers and answers only change the members, and refresh then derives from them what is
 * visible, enabled and written.
 */
#include "ui/backoffice/treasury/bank_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/detached_task.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/backoffice/treasury/treasury_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

constexpr int kSearchDelayMs = 300;

QString idOf(const Json& account) {
    // The id is looked up only in an object and read only as text, so an odd entry gives an empty
    // string instead of an exception.
    const Json id = account.is_object() ? account.value("id", Json()) : Json();
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString();
}

}  // namespace

BankTab::BankTab(backoffice::Link& link, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName(QStringLiteral("treasBank"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace14);
    m_offline = ui::makeLabel(QStringLiteral("treasBankOffline"), bo::noteStyle(), this, Qt::PlainText);
    column->addWidget(m_offline);
    m_body = ui::makeBox(QStringLiteral("treasBankBody"), this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::kSpace12);
    m_errorLabel = bo::makeNotice(QStringLiteral("treasBankError"), bo::Tone::Error, m_body);
    body->addWidget(m_errorLabel);

    const bo::CardBox none = bo::makeCardBox(QStringLiteral("treasNoAccounts"), m_body);
    m_noAccounts = none.box;
    none.title->hide();
    m_noAccountsText = ui::makeLabel(QStringLiteral("treasNoAccountsText"), bo::noteStyle(), none.box, Qt::PlainText);
    none.column->addWidget(m_noAccountsText);
    m_addAccount = bo::makePrimaryButton(QStringLiteral("treasAddAccount"), QStringLiteral("list-add"), none.box);
    connect(m_addAccount, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("bank")); });
    none.column->addWidget(m_addAccount, 0, Qt::AlignLeading);
    body->addWidget(m_noAccounts);

    m_cards = ui::makeBox(QStringLiteral("treasAccounts"), m_body);
    m_cardRow = new QHBoxLayout(m_cards);
    m_cardRow->setContentsMargins(0, 0, 0, 0);
    m_cardRow->setSpacing(theme::kSpace14);
    // This stretch stays at the end of the row; rebuildAccounts inserts the cards in front of it.
    m_cardRow->addStretch(1);
    body->addWidget(m_cards);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(theme::kSpace10);
    m_search = ui::makeField(QStringLiteral("treasSearch"), theme::fieldStyle(), m_body);
    m_search->setClearButtonEnabled(true);
    m_direction = new QComboBox(m_body);
    m_direction->setObjectName(QStringLiteral("treasDirection"));
    m_status = new QComboBox(m_body);
    m_status->setObjectName(QStringLiteral("treasStatus"));
    for (QComboBox* choice : {m_direction, m_status}) {
        choice->setMinimumHeight(theme::kFieldHeight);
        choice->setStyleSheet(theme::sheet(QStringLiteral("QComboBox { font-size: @fontBody; padding: 0 @space12; }")));
        // As wide as their longest choice in the language shown; the search
        // takes the rest, so that its hint is read whole.
        choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // The items start without text because retranslate fills it in by index. The data strings are
    // what the filter receives, with the empty one standing for no restriction, so a new entry
    // must take the same position here and in retranslate's arrays.
    for (const char* value : {"", "in", "out"}) m_direction->addItem(QString(), QString::fromLatin1(value));
    for (const char* value : {"", "unmatched", "matched", "ignored"}) m_status->addItem(QString(), QString::fromLatin1(value));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_direction);
    filters->addWidget(m_status);
    body->addLayout(filters);

    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(kSearchDelayMs);
    // Starting a running timer restarts it, so a burst of keys ends in one request after the last
    // of them.
    connect(m_search, &QLineEdit::textEdited, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_searchDelay, &QTimer::timeout, this, [this] {
        // Text typed and taken back within the delay leaves the filter as it was and costs no
        // request.
        if (m_search->text() == m_filter.q) return;
        m_filter.q = m_search->text();
        reloadLines();
    });
    // Both boxes share this handler, which reads both values. It hangs on activated, which follows
    // the user's choice and not changes made by code, so filling in the item texts starts no read.
    const auto choose = [this] {
        m_filter.direction = m_direction->currentData().toString();
        m_filter.status = m_status->currentData().toString();
        reloadLines();
    };
    connect(m_direction, &QComboBox::activated, this, choose);
    connect(m_status, &QComboBox::activated, this, choose);

    m_linesNote = ui::makeLabel(QStringLiteral("treasLinesNote"), bo::noteStyle(), m_body, Qt::PlainText);
    body->addWidget(m_linesNote);
    m_model = new treasury::BankLinesModel(this);
    m_table = treasury_ui::makeTable(QStringLiteral("treasLines"), m_model,
                                     {treasury::BankLinesModel::Concept, treasury::BankLinesModel::Status,
                                      treasury::BankLinesModel::Amount, treasury::BankLinesModel::Balance},
                                     m_body);
    body->addWidget(m_table, 1);
    m_more = ui::makeButton(QStringLiteral("treasMore"), theme::choiceButtonStyle(), m_body);
    connect(m_more, &QPushButton::clicked, this, [this] {
        // The flag is set before refresh so that the button is disabled while the page is on its
        // way. The rows already held tell the query where to go on, 50 after a first full page,
        // and the final true appends the answer instead of replacing the list.
        m_loadingLines = true;
        refresh();
        startDetached(readLines(QPointer<BankTab>(this), m_linesTurn.take(),
                                treasury::lineQuery(m_filter, m_model->rowCount()), true),
                      "BankTab::readLines");
    });
    body->addWidget(m_more, 0, Qt::AlignHCenter);
    m_hint = ui::makeLabel(QStringLiteral("treasBankHint"), bo::noteStyle(), m_body, Qt::PlainText);
    body->addWidget(m_hint);
    column->addWidget(m_body, 1);
    // This comes last because retranslate and the refresh inside it touch nearly every widget
    // created above.
    retranslate();
}

void BankTab::setState(bool online, bool mayReconcile) {
    // The view passes its state on at each of its own refreshes, so an unchanged state returns at
    // once. A change only redraws; reading is left to load.
    if (online == m_online && mayReconcile == m_mayReconcile) return;
    m_online = online;
    m_mayReconcile = mayReconcile;
    refresh();
}

void BankTab::load() {
    // The lines follow the accounts, whose names they show.
    startDetached(readAccounts(QPointer<BankTab>(this), m_accountsTurn.take()), "BankTab::readAccounts");
}

// Starts the list over from the first line with the present filter. Offline it returns before
// clearing anything, so the rows already shown stay.
void BankTab::reloadLines() {
    if (!m_online) return;
    m_loadingLines = true;
    m_linesLoaded = false;
    m_model->clear();
    m_count = 0;
    refresh();
    // The new ticket also outdates a "more" read still under way, whose rows would otherwise be
    // appended to a list made with another filter.
    startDetached(readLines(QPointer<BankTab>(this), m_linesTurn.take(), treasury::lineQuery(m_filter, 0), false),
                  "BankTab::readLines");
}

// Static, with a guarded pointer, because the tab may be destroyed while the answer is awaited.
// After co_await, self must be tested before any member is touched; the link is fetched beforehand
// for the same reason.
QCoro::Task<void> BankTab::readAccounts(QPointer<BankTab> self, unsigned ticket) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().bankAccounts());
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_accountsTurn.isLatest(ticket)) co_return;
    // Assigned even when empty, so that a good read of the accounts clears an earlier message. On
    // failure the accounts read before are kept along with their cards.
    self->m_error = error;
    if (error.isEmpty()) {
        // An answer that is no array counts as an empty one, which refresh takes as "known, but no
        // accounts" and not as "not read yet".
        self->m_accounts = answer.is_array() ? answer : Json::array();
        self->rebuildAccounts();
    }
    self->refresh();
    self->reloadLines();
}

QCoro::Task<void> BankTab::readLines(QPointer<BankTab> self, unsigned ticket, Json query, bool append) {
    backoffice::Link& link = self->m_link;
    ++self->m_linesRequests;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().bankLines(std::move(query)));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (self) ++self->m_linesAnswers;
    if (!self || !self->m_linesTurn.isLatest(ticket)) co_return;
    // Reached only by the latest request. An outdated answer has returned above and leaves the
    // flag on for the read still under way.
    self->m_loadingLines = false;
    if (!error.isEmpty()) {
        self->m_error = error;
    } else {
        const Json count = answer.is_object() ? answer.value("count", Json(0)) : Json(0);
        // A missing or non-numeric count becomes 0, which keeps the "more" button hidden.
        self->m_count = count.is_number() ? count.get<long long>() : 0;
        self->m_model->setLines(answer.is_object() ? answer.value("bank_lines", Json::array()) : Json::array(), append,
                                self->m_filter.accountId.isEmpty(), self->m_accounts, i18n::currentLanguage());
        self->m_linesLoaded = true;
    }
    self->refresh();
}

void BankTab::rebuildAccounts() {
    // The old cards have to go first, since the new ones are inserted from index 0 on, ahead of
    // the stretch.
    ui::discardLeadingItems(m_cardRow, 1);
    if (!m_accounts.is_array()) return;
    int at = 0;
    for (const Json& account : m_accounts) {
        const QString id = idOf(account);
        auto* button = new bo::CardButton(m_cards);
        button->setObjectName(QStringLiteral("treasAccount_") + id);
        button->setCheckable(true);
        button->setChecked(id == m_filter.accountId);
        button->setCursor(Qt::PointingHandCursor);
        const bo::FigureCard card = bo::makeFigureCard(button->objectName(), button);
        card.caption->setText(treasury::accountLabel(account));
        card.value->setText(i18n::leftToRightRun(treasury::accountBalance(account)));
        bo::alignStart(card.value);
        card.note->setText(treasury::accountNote(account, i18n::currentLanguage()));
        // The id is captured by value because the handler outlives this turn of the loop.
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            // Pressing the chosen account again shows every account.
            m_filter.accountId = m_filter.accountId == id ? QString() : id;
            // A click has already toggled the checkable card itself, so every card is set again
            // from the filter. If "a1" was chosen and is pressed again, the filter becomes empty,
            // "treasAccount_" matches no "treasAccount_a1", and no card stays checked.
            for (auto* other : m_cards->findChildren<bo::CardButton*>())
                other->setChecked(other->objectName() == QStringLiteral("treasAccount_") + m_filter.accountId);
            reloadLines();
        });
        m_cardRow->insertWidget(at++, button, 1);
    }
}

void BankTab::retranslate() {
    m_offline->setText(i18n::t("treas.offline"));
    m_noAccountsText->setText(i18n::t("treas.no_accounts_long"));
    m_addAccount->setText(i18n::t("treas.add_account"));
    m_search->setPlaceholderText(i18n::t("treas.search"));
    m_direction->setAccessibleName(i18n::t("treas.direction"));
    m_status->setAccessibleName(i18n::t("treas.status"));
    const char* directions[] = {"treas.dir.all", "treas.dir.in", "treas.dir.out"};
    for (int i = 0; i < 3; ++i) m_direction->setItemText(i, i18n::t(directions[i]));
    const char* statuses[] = {"treas.st.all", "treas.st.unmatched", "treas.st.matched", "treas.st.ignored"};
    for (int i = 0; i < 4; ++i) m_status->setItemText(i, i18n::t(statuses[i]));
    m_hint->setText(i18n::t("treas.bank_hint"));
    // The cards hold texts made for the language of the moment, so they are built anew. Before the
    // first answer m_accounts is null and there is nothing to build.
    if (m_accounts.is_array()) rebuildAccounts();
    refresh();
}

// Derives the whole display from the members, so it can be called after any change. Null accounts
// mean that none were read yet: offline, that shows the offline note alone, while accounts read
// earlier keep the body visible.
void BankTab::refresh() {
    const bool known = m_accounts.is_array();
    m_offline->setVisible(!m_online && !known);
    m_body->setVisible(m_online || known);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(m_online && !m_error.isEmpty());
    const bool noAccounts = known && m_accounts.empty();
    m_noAccounts->setVisible(noAccounts);
    m_addAccount->setVisible(m_mayReconcile);
    m_addAccount->setEnabled(m_online);
    m_cards->setVisible(known && !noAccounts);
    const bool empty = m_model->rowCount() == 0;
    m_linesNote->setText(m_loadingLines ? i18n::t("treas.loading") : i18n::t("treas.no_lines"));
    // After a failed first read both flags are false, so the note does not claim that there are no
    // lines.
    m_linesNote->setVisible(empty && (m_loadingLines || m_linesLoaded));
    m_table->setVisible(!empty);
    // With a count of 120 and 50 rows held, the button offers the remaining 70; at 0 it
    // disappears.
    const long long rest = m_count - m_model->rowCount();
    m_more->setText(i18n::t("messages.more", {{"n", QString::number(rest)}}));
    m_more->setVisible(!empty && rest > 0);
    m_more->setEnabled(m_online && !m_loadingLines);
}
