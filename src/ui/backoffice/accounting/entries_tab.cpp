/*
 * Shows the accounting entries of one period as filter cards, a paged list and the detail of one
 * entry, and lets an operator with the right validate drafts or bring documents in. What the user
 * does changes a member, and refresh then redraws the whole tab from the members, so no widget
 * holds state of its own that matters. A changed filter goes through restart, which clears the
 * list and calls load; load and loadMore start the detached coroutine read, and openEntry starts
 * readEntry. Two ticket counters, m_turn for the list and m_entryTurn for the detail, let late
 * answers be dropped. Validating and bringing run through m_actions, whose busy and error changes
 * also end in refresh.
 */
#include "ui/backoffice/accounting/entries_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "backoffice/accounting/table_model.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "selling/money.h"
#include "ui/backoffice/accounting/books_table.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Page size for the first load and for each further page; refresh also uses it to word the "more"
// button.
constexpr int kPage = 50;
constexpr int kSearchDelayMs = 300;
// The order fixes the rows of the journal filter: row 0 means all journals and entry i sits at row
// i + 1, so "CA" is row 3. The loop in refresh that sets the labels counts to five on its own and
// must change together with this list.
const char* const kJournals[] = {"VT", "AC", "CA", "BQ", "OD"};

// Gives an empty string when the value is no object, the member is missing or it is not text. That
// lets refresh read the detail's fields from m_entry even while it is null.
std::string textOf(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Unknown tone names, the empty one included, fall back to grey.
bo::Tone toneOf(const std::string& tone) {
    if (tone == "warning") return bo::Tone::Warning;
    if (tone == "info") return bo::Tone::Info;
    if (tone == "ok") return bo::Tone::Ok;
    return bo::Tone::Grey;
}

// With `pressed` the card's box is a CardButton, otherwise a plain box. The static casts to
// CardButton in the constructor and in refresh hold only for cards made with `pressed` true, which
// the bring card is not.
bo::FigureCard makeCard(const QString& name, QWidget* parent, bool pressed) {
    QWidget* box = pressed ? static_cast<QWidget*>(new bo::CardButton(parent)) : ui::makeBox(name + QStringLiteral("Card"), parent);
    box->setObjectName(name + QStringLiteral("Card"));
    return bo::makeFigureCard(name + QStringLiteral("Card"), box);
}

}  // namespace

// Builds the widgets once, mostly without texts; refresh fills in the labels in the current
// language, so a later refresh is enough to change them.
EntriesTab::EntriesTab(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link), m_actions(new ActionRunner(this)), m_accountDelay(new QTimer(this)) {
    setObjectName(QStringLiteral("accEntriesTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace12);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(theme::kSpace14);
    m_draftsCard = makeCard(QStringLiteral("accDrafts"), this, true);
    m_validatedCard = makeCard(QStringLiteral("accValidated"), this, true);
    m_bringCard = makeCard(QStringLiteral("accBring"), this, false);
    m_bringButton = ui::makeButton(QStringLiteral("accBringButton"), bo::primaryButtonStyle(), m_bringCard.box);
    m_bringCard.box->layout()->addWidget(m_bringButton);
    for (const bo::FigureCard* card : {&m_draftsCard, &m_validatedCard, &m_bringCard}) cards->addWidget(card->box, 1);
    column->addLayout(cards);
    // A card works as a switch: clicking it while its filter is on clears the filter, so "draft"
    // goes back to the empty status, which means all.
    connect(static_cast<bo::CardButton*>(m_draftsCard.box), &QAbstractButton::clicked, this,
            [this] { setStatus(m_status == QLatin1String("draft") ? QString() : QStringLiteral("draft")); });
    connect(static_cast<bo::CardButton*>(m_validatedCard.box), &QAbstractButton::clicked, this,
            [this] { setStatus(m_status == QLatin1String("validated") ? QString() : QStringLiteral("validated")); });
    connect(m_bringButton, &QPushButton::clicked, this, [this] {
        m_actions->run([this] { return bring(); });
    });

    auto* proposedRow = new QHBoxLayout();
    m_proposed = bo::makeNotice(QStringLiteral("accProposed"), bo::Tone::Info, this);
    m_closeProposed = ui::makeButton(QStringLiteral("accProposedClose"), theme::choiceButtonStyle(), this);
    proposedRow->addWidget(m_proposed, 1);
    proposedRow->addWidget(m_closeProposed, 0, Qt::AlignTop);
    column->addLayout(proposedRow);
    // The proposal lives until it is closed here or replaced by the next bring; restart leaves it
    // alone, so the notice stays while the filters change.
    connect(m_closeProposed, &QPushButton::clicked, this, [this] {
        m_proposal = nullptr;
        refresh();
    });

    auto* filters = new QHBoxLayout();
    filters->setSpacing(theme::kSpace8);
    m_statusChoice = new QComboBox(this);
    m_statusChoice->setObjectName(QStringLiteral("accStatus"));
    // The item data is the status sent in the filter, with the empty one for all. Texts are set by
    // row number in refresh, so the order here must match statusKeys there.
    for (const char* s : {"", "draft", "validated"}) m_statusChoice->addItem(QString(), QString::fromLatin1(s));
    m_journalChoice = new QComboBox(this);
    m_journalChoice->setObjectName(QStringLiteral("accJournal"));
    m_journalChoice->addItem(QString(), QString());
    for (const char* j : kJournals) m_journalChoice->addItem(QString(), QString::fromLatin1(j));
    for (QComboBox* choice : {m_statusChoice, m_journalChoice}) choice->setStyleSheet(theme::fieldStyle());
    m_accountField = ui::makeField(QStringLiteral("accAccountFilter"), theme::fieldStyle(), this);
    // Only digits and spaces can be typed; accountFilter then turns the text into the filter value
    // when the delay runs out.
    m_accountField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), m_accountField));
    m_validateAll = ui::makeButton(QStringLiteral("accValidateAll"), bo::primaryButtonStyle(), this);
    filters->addWidget(m_statusChoice);
    filters->addWidget(m_journalChoice);
    filters->addWidget(m_accountField, 1);
    filters->addWidget(m_validateAll);
    column->addLayout(filters);
    // QComboBox::activated fires only for a choice by the user, so setStatus and setJournal can
    // set the current index themselves without being called again.
    connect(m_statusChoice, &QComboBox::activated, this, [this](int i) { setStatus(m_statusChoice->itemData(i).toString()); });
    connect(m_journalChoice, &QComboBox::activated, this, [this](int i) { setJournal(m_journalChoice->itemData(i).toString()); });
    m_accountDelay->setSingleShot(true);
    m_accountDelay->setInterval(kSearchDelayMs);
    // Each edit starts the timer anew, so a burst of typing gives one search: keys at 0, 100 and
    // 200 ms lead to a single timeout at about 500 ms.
    connect(m_accountField, &QLineEdit::textEdited, m_accountDelay, qOverload<>(&QTimer::start));
    connect(m_accountDelay, &QTimer::timeout, this, [this] {
        // Text that accountFilter gives no value for counts as no filter. When the resulting
        // filter is the one already in use, the list and the open detail are kept.
        const QString account = accounting::accountFilter(m_accountField->text()).value_or(QString());
        if (account == m_account) return;
        m_account = account;
        restart();
    });
    // Only opens the question; nothing is sent until m_confirm is clicked.
    connect(m_validateAll, &QPushButton::clicked, this, [this] {
        m_asking = true;
        refresh();
    });

    m_question = ui::makeBox(QStringLiteral("accQuestion"), this);
    auto* question = new QHBoxLayout(m_question);
    question->setContentsMargins(0, 0, 0, 0);
    m_questionText = ui::makeLabel(QStringLiteral("accQuestionText"), bo::noteStyle(), m_question, Qt::PlainText);
    m_confirm = ui::makeButton(QStringLiteral("accValidateConfirm"), bo::primaryButtonStyle(), m_question);
    m_cancel = ui::makeButton(QStringLiteral("accValidateCancel"), theme::choiceButtonStyle(), m_question);
    question->addWidget(m_questionText, 1);
    question->addWidget(m_confirm);
    question->addWidget(m_cancel);
    column->addWidget(m_question);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_asking = false;
        refresh();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The ids are taken at the moment of the click, from the entries loaded so far, pages
        // added by loadMore included. Drafts of the period that are not yet in the list are not
        // validated.
        std::vector<std::string> ids = accounting::draftIds(m_entries);
        m_actions->run([this, ids] { return validate(ids); });
    });

    m_errorLabel = bo::makeNotice(QStringLiteral("accEntriesError"), bo::Tone::Error, this);
    column->addWidget(m_errorLabel);

    // Kept as a member because resizeEvent switches its direction between side by side and
    // stacked.
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* body = m_body;
    body->setSpacing(theme::kSpace14);
    auto* listColumn = new QVBoxLayout();
    m_empty = ui::makeLabel(QStringLiteral("accEmpty"), bo::noteStyle(), this, Qt::PlainText);
    m_model = new accounting::TableModel(this);
    m_table = bo::makeBooksTable(QStringLiteral("accEntries"), m_model, this, [this](const QString& id) { openEntry(id); }, 3);
    m_more = ui::makeButton(QStringLiteral("accMore"), theme::choiceButtonStyle(), this);
    listColumn->addWidget(m_empty);
    m_table->setMinimumHeight(theme::kTouchTarget * 6);
    listColumn->addWidget(m_table, 1);
    listColumn->addWidget(m_more, 0, Qt::AlignHCenter);
    body->addLayout(listColumn, 3);
    connect(m_more, &QPushButton::clicked, this, &EntriesTab::loadMore);

    const bo::CardBox detail = bo::makeCardBox(QStringLiteral("accDetail"), this);
    m_detail = detail.box;
    m_detailJournal = detail.title;
    auto* detailHead = new QHBoxLayout();
    m_detailNumber = ui::makeLabel(QStringLiteral("accDetailNumber"), bo::figureStyle(), m_detail, Qt::PlainText);
    m_closeDetail = ui::makeButton(QStringLiteral("accDetailClose"), theme::choiceButtonStyle(), m_detail);
    detailHead->addWidget(m_detailNumber, 1);
    detailHead->addWidget(m_closeDetail);
    detail.column->addLayout(detailHead);
    m_detailPill = bo::makePill(QStringLiteral("accDetailPill"), bo::Tone::Grey, m_detail);
    detail.column->addWidget(m_detailPill, 0, Qt::AlignLeading);
    m_detailInfo = ui::makeLabel(QStringLiteral("accDetailInfo"), bo::noteStyle(), m_detail, Qt::PlainText);
    m_detailWarnings = bo::makeNotice(QStringLiteral("accDetailWarnings"), bo::Tone::Warning, m_detail);
    m_detailError = bo::makeNotice(QStringLiteral("accDetailError"), bo::Tone::Error, m_detail);
    for (QLabel* label : {m_detailInfo, m_detailWarnings, m_detailError}) detail.column->addWidget(label);
    m_lines = new accounting::TableModel(this);
    // A click on a line sends its account code on to whoever listens to accountChosen; lines with
    // an empty key are ignored.
    m_lineTable = bo::makeBooksTable(QStringLiteral("accLines"), m_lines, m_detail,
                                     [this](const QString& code) { if (!code.isEmpty()) emit accountChosen(code); }, 1);
    m_lineTable->setToolTip(QString());
    detail.column->addWidget(m_lineTable, 1);
    m_detailTotals = ui::makeLabel(QStringLiteral("accDetailTotals"), bo::captionStyle(), m_detail, Qt::PlainText);
    m_detailUnbalanced = bo::makeNotice(QStringLiteral("accDetailUnbalanced"), bo::Tone::Error, m_detail);
    detail.column->addWidget(m_detailTotals);
    detail.column->addWidget(m_detailUnbalanced);
    auto* detailActions = new QHBoxLayout();
    m_validateOne = ui::makeButton(QStringLiteral("accValidateOne"), bo::primaryButtonStyle(), m_detail);
    m_panelAction = ui::makeButton(QStringLiteral("accEntryPanel"), theme::choiceButtonStyle(), m_detail);
    detailActions->addWidget(m_validateOne);
    detailActions->addWidget(m_panelAction);
    detailActions->addStretch(1);
    detail.column->addLayout(detailActions);
    body->addWidget(m_detail, 2);
    column->addLayout(body, 1);
    connect(m_closeDetail, &QPushButton::clicked, this, &EntriesTab::closeEntry);
    connect(m_validateOne, &QPushButton::clicked, this, [this] {
        // Validating one entry takes the same path as validating the list, with a single id copied
        // before the call starts.
        const std::vector<std::string> ids{m_entryId.toStdString()};
        m_actions->run([this, ids] { return validate(ids); });
    });
    connect(m_panelAction, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("libro-contable")); });
    // The action buttons are enabled by busy() and the error notice reads error(), so both changes
    // need a redraw.
    connect(m_actions, &ActionRunner::busyChanged, this, &EntriesTab::refresh);
    connect(m_actions, &ActionRunner::errorChanged, this, &EntriesTab::refresh);
    // Must stay last: refresh touches nearly all the widgets made above.
    refresh();
}

void EntriesTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Beside the list the detail needs a wide window; narrower, it goes below.
    m_body->setDirection(width() >= theme::kTouchTarget * 24 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Rights decide which editing controls refresh shows; the list itself is not read again.
void EntriesTab::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
}

bool EntriesTab::busy() const {
    return m_actions->busy();
}

// The same period again returns early, so repeated calls do not throw away the loaded pages or the
// open entry.
void EntriesTab::setPeriod(const accounting::Period& period) {
    if (period.from == m_period.from && period.to == m_period.to) return;
    m_period = period;
    restart();
}

void EntriesTab::setStatus(const QString& status) {
    m_status = status;
    // findData gives -1 for a status that is not among the items, and max turns that into row 0,
    // the "all" row; "validated" gives row 2.
    m_statusChoice->setCurrentIndex(std::max(0, m_statusChoice->findData(status)));
    restart();
}

void EntriesTab::setJournal(const QString& journal) {
    m_journal = journal;
    m_journalChoice->setCurrentIndex(std::max(0, m_journalChoice->findData(journal)));
    restart();
}

void EntriesTab::restart() {
    // Any change of what is asked clears the list, the detail and the question.
    m_entries = Json::array();
    m_count = 0;
    m_asking = false;
    // Makes the answer of a read still under way stale. Such a read returns before it clears
    // m_loading, so the flag has to be reset here, or loadMore would stay blocked.
    m_turn.forget();
    m_loading = false;
    closeEntry();
    // While the tab is hidden or offline the list is only cleared; it stays empty until load is
    // called again. load redraws by itself, hence refresh only in the other branch.
    if (m_engine.state().online && isVisible()) load();
    else refresh();
}

// Empty filters are left out of the request rather than sent as empty text. With status "draft"
// and no journal or account the request holds from, to, limit 50, offset 0 and status; loadMore
// overwrites the offset.
Json EntriesTab::filter() const {
    Json f{{"from", m_period.from.toStdString()}, {"to", m_period.to.toStdString()}, {"limit", kPage}, {"offset", 0}};
    if (!m_status.isEmpty()) f["status"] = m_status.toStdString();
    if (!m_journal.isEmpty()) f["journal"] = m_journal.toStdString();
    if (!m_account.isEmpty()) f["account"] = m_account.toStdString();
    return f;
}

// Does nothing before a period is set. It does not wait for an earlier read: taking a new ticket
// makes that one's answer stale.
void EntriesTab::load() {
    if (m_period.from.isEmpty() || !m_engine.state().online) return;
    m_loading = true;
    m_error.clear();
    // Asks for the card counts by period alone, so they do not shrink with the journal or account
    // filter. Only the count of the answer is used, hence a limit of 1.
    const Json periodOnly{{"from", m_period.from.toStdString()}, {"to", m_period.to.toStdString()}, {"limit", 1}};
    startDetached(read(QPointer<EntriesTab>(this), m_turn.take(), filter(), periodOnly, false), "EntriesTab::read");
    refresh();
}

void EntriesTab::loadMore() {
    if (!m_engine.state().online || m_loading) return;
    Json f = filter();
    // The next page starts after the entries already held: with 50 loaded the offset is 50.
    // Refusing to run while m_loading is set keeps a double click from asking for the same page
    // twice.
    f["offset"] = m_entries.size();
    m_loading = true;
    // The null in place of the period request tells read to skip the card counts, which a further
    // page does not change.
    startDetached(read(QPointer<EntriesTab>(this), m_turn.take(), f, nullptr, true), "EntriesTab::read");
    refresh();
}

// Static, with a QPointer, because the tab may be destroyed while the answer is awaited. A QCoro
// task starts running at the call, so `self` is still alive when m_link is read; after an await it
// must be checked again.
QCoro::Task<void> EntriesTab::read(QPointer<EntriesTab> self, unsigned ticket, Json filter, Json periodOnly, bool append) {
    backoffice::Link& link = self->m_link;
    Json list, drafts, validated;
    QString error;
    try {
        // The list and both counts are requested before the first await, so none of the requests
        // has to be built after a suspension.
        auto listed = link.call(link.api().ledgerEntries(filter));
        if (periodOnly.is_object()) {
            Json d = periodOnly, v = periodOnly;
            d["status"] = "draft";
            v["status"] = "validated";
            auto draftCount = link.call(link.api().ledgerEntries(d));
            auto validatedCount = link.call(link.api().ledgerEntries(v));
            drafts = co_await std::move(draftCount);
            validated = co_await std::move(validatedCount);
        }
        // One try covers all the answers: if a count fails, the list is not taken over either and
        // the old rows and counts stay beside the error.
        list = co_await std::move(listed);
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    // A stale answer leaves without touching m_loading or m_error, since these now belong to
    // whoever took or forgot the ticket.
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_loading = false;
    self->m_error = error;
    if (error.isEmpty()) {
        if (periodOnly.is_object()) {
            self->m_drafts = drafts.value("count", Json(0));
            self->m_validated = validated.value("count", Json(0));
        }
        const Json got = list.value("entries", Json::array());
        if (!append) self->m_entries = Json::array();
        // Entries may shift between two pages when others are added meanwhile, so one already
        // listed can come again; the set of ids keeps each id to one row and keeps the order of
        // arrival.
        std::set<std::string> listed;
        for (const Json& e : self->m_entries) listed.insert(textOf(e, "id"));
        for (const Json& e : got) if (listed.insert(textOf(e, "id")).second) self->m_entries.push_back(e);
        self->m_count = list.value("count", Json(0)).get<long long>();
    }
    self->refresh();
}

void EntriesTab::openEntry(const QString& id) {
    if (id.isEmpty()) return;
    // `id` may be a reference to m_entryId itself, as when validate calls this, so m_entryId must
    // not be cleared before this copy.
    m_entryId = id;
    // Dropping the former entry first keeps its fields from showing under the new id while the
    // answer is on its way.
    m_entry = nullptr;
    m_entryError.clear();
    m_entryLoading = true;
    // The new ticket settles quick clicks: after choosing A and then B, an answer for A that comes
    // last is ignored.
    if (m_engine.state().online)
        startDetached(readEntry(QPointer<EntriesTab>(this), m_entryTurn.take(), id), "EntriesTab::readEntry");
    refresh();
}

void EntriesTab::closeEntry() {
    // Without this an answer arriving after the close would fill m_entry again although no entry
    // is chosen.
    m_entryTurn.forget();
    m_entryId.clear();
    m_entry = nullptr;
    m_entryLoading = false;
    refresh();
}

QCoro::Task<void> EntriesTab::readEntry(QPointer<EntriesTab> self, unsigned ticket, QString id) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().ledgerEntry(id.toStdString()));
    } catch (...) {
        error = i18n::errorText(std::current_exception());
    }
    if (!self || !self->m_entryTurn.isLatest(ticket)) co_return;
    self->m_entryLoading = false;
    self->m_entryError = error;
    // The client hands over the entry itself; an answer still wrapped is read the same.
    if (error.isEmpty()) self->m_entry = answer.is_object() && answer.contains("entry") ? answer["entry"] : answer;
    self->refresh();
}

// The ids come by value so that they live in the coroutine across the await. If the call throws,
// nothing after it runs: the question stays open and the list is not read again.
QCoro::Task<void> EntriesTab::validate(std::vector<std::string> ids) {
    QPointer<EntriesTab> self(this);
    backoffice::Link& link = m_link;
    // The list is read again afterwards unless a newer load starts meanwhile.
    const unsigned expected = m_turn.take();
    // Taking the ticket above made any read under way stale, and a stale read does not clear this
    // flag.
    m_loading = false;
    co_await link.call(link.api().validateEntries(Json(ids)));
    if (!self) co_return;
    m_asking = false;
    // Reads the open entry again, since its state may have just changed from draft to validated.
    if (!m_entryId.isEmpty()) openEntry(m_entryId);
    if (m_turn.isLatest(expected)) load();
}

// Asks for proposals for the current period and keeps the answer for the notice that refresh
// writes. The ticket works as in validate: if the filters changed during the call, only the notice
// is redrawn and the list is left to the newer request.
QCoro::Task<void> EntriesTab::bring() {
    QPointer<EntriesTab> self(this);
    backoffice::Link& link = m_link;
    const unsigned expected = m_turn.take();
    m_loading = false;
    Json answer = co_await link.call(link.api().proposeEntries(m_period.from.toStdString(), m_period.to.toStdString()));
    if (!self) co_return;
    m_proposal = answer;
    if (m_turn.isLatest(expected)) load();
    else refresh();
}

// Derives every text, visibility and enabled state set here from the members, so it can be called
// at any time and any number of times after construction. It starts no request.
void EntriesTab::refresh() {
    const bool online = m_engine.state().online;
    const bool edit = permission::may(permission::Action::EditAccounting, m_rights);
    const QString lang = i18n::currentLanguage();
    const QLocale locale = i18n::interfaceLocale();
    // A count that is not known yet shows as a dash, not as zero; countOf below treats the same
    // case as 0 when deciding whether a card can be pressed.
    const auto countText = [&](const Json& c) {
        return c.is_number() ? i18n::leftToRightRun(locale.toString(c.get<qlonglong>())) : QStringLiteral("—");
    };
    const auto countOf = [](const Json& c) { return c.is_number() ? c.get<long long>() : 0LL; };
    m_draftsCard.caption->setText(i18n::t("acc.drafts"));
    m_draftsCard.value->setText(countText(m_drafts));
    m_draftsCard.note->setText(i18n::t("acc.drafts_note"));
    m_validatedCard.caption->setText(i18n::t("acc.validated"));
    m_validatedCard.value->setText(countText(m_validated));
    m_validatedCard.note->setText(i18n::t("acc.validated_note"));
    for (QLabel* value : {m_draftsCard.value, m_validatedCard.value}) bo::alignStart(value);
    // A card with nothing to show is disabled, except while its own filter is on: otherwise a
    // count falling to 0 would leave no way to switch the filter off from the card.
    m_draftsCard.box->setEnabled(countOf(m_drafts) > 0 || m_status == QLatin1String("draft"));
    m_validatedCard.box->setEnabled(countOf(m_validated) > 0 || m_status == QLatin1String("validated"));
    // setChecked has no effect on a button that is not checkable, so this comes first. The checked
    // state is then taken from m_status, whatever the click itself toggled.
    static_cast<bo::CardButton*>(m_draftsCard.box)->setCheckable(true);
    static_cast<bo::CardButton*>(m_draftsCard.box)->setChecked(m_status == QLatin1String("draft"));
    static_cast<bo::CardButton*>(m_validatedCard.box)->setCheckable(true);
    static_cast<bo::CardButton*>(m_validatedCard.box)->setChecked(m_status == QLatin1String("validated"));
    m_bringCard.box->setVisible(edit);
    m_bringCard.caption->setText(i18n::t("acc.bring"));
    m_bringCard.value->hide();
    m_bringCard.note->setText(i18n::t("acc.bring_note"));
    m_bringButton->setText(i18n::t("acc.bring_button"));
    m_bringButton->setEnabled(online && !m_actions->busy());

    QString proposed;
    if (m_proposal.is_object()) {
        proposed = i18n::t("acc.proposed", {{"created", countText(m_proposal.value("created", Json(0)))},
                                            {"existing", countText(m_proposal.value("existing", Json(0)))}});
        const Json skipped = m_proposal.value("skipped", Json::array());
        if (skipped.is_array() && !skipped.empty()) {
            proposed += QStringLiteral("\n") + i18n::t("acc.skipped", {{"n", countText(Json(skipped.size()))}});
            // The line above gives the full number while at most ten reasons are listed: 14
            // skipped documents show "14" and ten lines.
            for (std::size_t i = 0; i < skipped.size() && i < 10; ++i)
                proposed += QStringLiteral("\n") + accounting::skippedText(skipped[i], lang);
        }
    }
    m_proposed->setText(proposed);
    m_proposed->setVisible(!proposed.isEmpty());
    m_closeProposed->setText(i18n::t("inv.close"));
    m_closeProposed->setVisible(!proposed.isEmpty());

    const char* statusKeys[] = {"inv.status.all", "inv.status.draft", "acc.st.validated"};
    for (int i = 0; i < 3; ++i) m_statusChoice->setItemText(i, i18n::t(QString::fromLatin1(statusKeys[i])));
    m_journalChoice->setItemText(0, i18n::t("acc.journal.all"));
    for (int i = 0; i < 5; ++i) m_journalChoice->setItemText(i + 1, accounting::journalLabel(kJournals[i], lang));
    m_accountField->setPlaceholderText(i18n::t("acc.account_filter"));
    // Counts the drafts loaded, not those of the period, so the number on the button and in the
    // question is the number of ids that m_confirm will send. With 120 drafts and one page loaded
    // it is 50.
    const std::vector<std::string> drafts = accounting::draftIds(m_entries);
    const QVariantMap n{{"n", countText(Json(drafts.size()))}};
    m_validateAll->setText(i18n::t("acc.validate_all", n));
    m_validateAll->setVisible(edit && m_status == QLatin1String("draft") && !drafts.empty());
    m_validateAll->setEnabled(online && !m_actions->busy());
    // Reads the button's visibility, so it must come after the setVisible above; the question goes
    // away with the button.
    m_question->setVisible(m_asking && m_validateAll->isVisible());
    m_questionText->setText(i18n::t("acc.validate_all_q", n));
    m_confirm->setText(i18n::t("acc.validate"));
    m_confirm->setEnabled(online && !m_actions->busy());
    m_cancel->setText(i18n::t("inv.cancel"));

    // An error of the last action takes precedence over one from reading the list.
    const QString error = !m_actions->error().isEmpty() ? m_actions->error() : m_error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    const std::string currency = bo::storeCurrency(m_engine.state());
    m_model->setRows(accounting::entryRows(m_entries, lang, currency),
                     {"inv.date", "acc.number", "acc.journal", "acc.concept", "inv.state", "inv.total"});
    const bool none = m_entries.empty();
    m_empty->setText(m_loading ? i18n::t("inv.loading") : i18n::t("acc.empty"));
    m_empty->setVisible(none);
    m_table->setVisible(!none);
    // Entries still to fetch, as the server counted them. With 120 in all and 50 loaded, 70 are
    // left and the button offers 50; with 100 loaded it offers 20. At zero or below the button is
    // hidden.
    const long long left = m_count - static_cast<long long>(m_entries.size());
    m_more->setText(i18n::t("messages.more", {{"n", countText(Json(std::min<long long>(left, kPage)))}}));
    m_more->setVisible(left > 0 && online);
    m_more->setEnabled(!m_loading);

    // The detail opens as soon as an id is chosen; `shown` turns true only once the entry has
    // arrived, so until then just the loading text or an error appears.
    m_detail->setVisible(!m_entryId.isEmpty());
    const bool shown = m_entry.is_object();
    const accounting::Pill pill = accounting::pillOf(m_entry);
    m_detailJournal->setText(shown ? accounting::journalLabel(textOf(m_entry, "journal"), lang) : QString());
    // An entry without a numeric number gets the general title instead.
    const Json number = shown ? m_entry.value("number", Json(nullptr)) : Json(nullptr);
    m_detailNumber->setText(m_entryLoading ? i18n::t("inv.loading")
                            : number.is_number() ? i18n::leftToRightRun(QString::number(number.get<long long>()))
                                                 : i18n::t("acc.entry"));
    m_closeDetail->setText(i18n::t("inv.close"));
    m_detailPill->setText(i18n::t(pill.key) + QStringLiteral(" · ") + i18n::t(accounting::sourceKey(textOf(m_entry, "source"))));
    bo::setPillTone(m_detailPill, toneOf(pill.tone));
    m_detailPill->setVisible(shown);
    QString info = i18n::t("inv.date") + QStringLiteral(": ") + accounting::dateText(textOf(m_entry, "date"), lang);
    if (!textOf(m_entry, "description").empty())
        info += QStringLiteral("\n") + i18n::t("acc.concept") + QStringLiteral(": ") + QString::fromStdString(textOf(m_entry, "description"));
    m_detailInfo->setText(info);
    m_detailInfo->setVisible(shown);
    QStringList warnings;
    for (const Json& w : shown ? m_entry.value("warnings", Json::array()) : Json::array())
        if (w.is_string()) warnings << i18n::t(accounting::warningKey(w.get<std::string>()));
    m_detailWarnings->setText(warnings.join(QStringLiteral("\n")));
    m_detailWarnings->setVisible(!warnings.isEmpty());
    m_detailError->setText(m_entryError);
    m_detailError->setVisible(!m_entryError.isEmpty());
    m_lines->setRows(accounting::lineRows(m_entry, currency), {"acc.account", "acc.concept", "acc.debit", "acc.credit"});
    // The detail's lines are few: the table is as tall as they are.
    m_lineTable->setFixedHeight(m_lineTable->horizontalHeader()->sizeHint().height() +
                                m_lineTable->verticalHeader()->defaultSectionSize() * m_lines->rowCount() +
                                m_lineTable->horizontalScrollBar()->sizeHint().height());
    m_lineTable->setVisible(shown);
    m_lineTable->setToolTip(i18n::t("acc.see_ledger"));
    // With no entry the sums are taken over an empty list, and both the totals and the unbalanced
    // notice stay hidden through `shown`.
    const accounting::Sums sums = accounting::sums(shown ? m_entry.value("lines", Json::array()) : Json::array());
    const std::string entryCurrency = accounting::currencyOf(m_entry, currency);
    m_detailTotals->setText(i18n::t("acc.totals") + QStringLiteral(": ") +
                            i18n::leftToRightRun(accounting::moneyText(sums.debit, entryCurrency)) + QStringLiteral(" · ") +
                            i18n::leftToRightRun(accounting::moneyText(sums.credit, entryCurrency)));
    m_detailTotals->setVisible(shown);
    m_detailUnbalanced->setText(i18n::t("acc.unbalanced"));
    m_detailUnbalanced->setVisible(shown && !sums.balanced());
    const bool draft = textOf(m_entry, "status") == "draft";
    m_validateOne->setText(i18n::t("acc.validate"));
    m_validateOne->setVisible(shown && edit && draft);
    m_validateOne->setEnabled(online && !m_actions->busy());
    // A draft is offered for editing and any other state for reversal; either way the button sends
    // the same panelRequested signal.
    m_panelAction->setText(i18n::t(draft ? "acc.edit_panel" : "acc.reverse_panel"));
    m_panelAction->setVisible(shown && edit);
    m_panelAction->setEnabled(online);
}
