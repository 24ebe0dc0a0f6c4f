/*
 * Builds the purchases page once, mostly without texts, and from then on redraws it from two
 * books, one of documents and one of suppliers. A user's choice goes to a book as a new filter, an
 * opened id or an action run by the shared runner; the signals of the books, the runner and the
 * engine lead back to the refresh methods. refresh() sets texts and states on both pages, while
 * refreshDocuments(), refreshSuppliers() and refreshDetail() fill the tables and cards. m_tab
 * decides which book updateOnline() puts online, so it has to be set before that call.
 */
#include "ui/backoffice/purchases/purchases_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/purchases/purchase_book.h"
#include "backoffice/purchases/purchase_table.h"
#include "backoffice/purchases/purchases.h"
#include "backoffice/purchases/supplier_book.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/purchases/purchase_detail.h"
#include "ui/backoffice/purchases/purchase_list.h"
#include "ui/backoffice/purchases/supplier_detail.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// The order matters: refresh() names the entries by index, with the text for all statuses at 0,
// draft at 1 and registered at 2. Its loop counts to 3 for this array and for kPeriods alike, so a
// new entry needs a change there too.
const char* const kStatuses[] = {"", "draft", "registered"};
const char* const kPeriods[] = {"month", "year", "all"};
// These names are the keys of m_figures. refreshFigures() has its own list of the same three; a
// name found only there would reach a card that was never built.
const char* const kQuick[] = {"pending", "overdue", "approval"};

QString linkStyle() {
    return theme::sheet(QStringLiteral("QPushButton { color: @accentStrong; font-weight: 600; border: none;"
                                       " background: transparent; padding: 0 @space6; } QPushButton:disabled { color: @subtle; }"));
}

// A figure card that is pressed: marked while its filter is set.
bo::FigureCard pressedCard(const QString& name, QWidget* parent) {
    auto* button = new bo::CardButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // A click flips the checked mark by itself. refreshFigures() then sets it from the filter, so
    // the filter has the last word on what is marked.
    button->setCheckable(true);
    // As tall as the plain cards beside it, whatever its notes wrap to.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bo::FigureCard card = bo::makeFigureCard(name, button);
    // arg() replaces both %1 marks with the one name, which must equal the object name set above
    // or the rules match nothing. The disabled rule stands last, so a card both checked and
    // disabled takes its background from it.
    button->setStyleSheet(bo::cardStyle(name) +
                          theme::sheet(QStringLiteral("#%1:checked { background: @accentSoft; border-color: @accent; }"
                                                      "#%1:disabled { background: @raised; }")
                                           .arg(name)));
    bo::alignStart(card.value);
    return card;
}

QLabel* emptyNote(const QString& name, QWidget* parent) {
    return ui::makeLabel(name, bo::noteStyle(), parent, Qt::PlainText);
}

}  // namespace

// The books, models and runner come before the pages, because the page builders connect to them
// and hand them to the lists. The first refreshes come last: refresh() touches widgets of both
// pages, whichever one is shown.
PurchasesView::PurchasesView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("view_compras"));
    // The book gets a function and not a date, so each call yields the engine's local day at that
    // moment, also after midnight.
    m_book = new purchases::PurchaseBook(link, [this] { return m_engine.now().toLocalTime().date(); }, this);
    m_suppliers = new purchases::SupplierBook(link, this);
    m_documentModel = new purchases::PurchaseTable(this);
    m_supplierModel = new purchases::PurchaseTable(this);
    m_runner = new ActionRunner(this);

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_new = ui::makeButton(QStringLiteral("purchasesNew"), bo::primaryButtonStyle(), this);
    m_top = bo::addPageTop(this, column, QStringLiteral("purchases"), m_new);
    m_error = bo::addErrorNotice(this, column, QStringLiteral("purchases"));

    auto* tabs = new QHBoxLayout();
    tabs->setSpacing(theme::kSpace6);
    for (const QString& tab : purchases::tabs()) {
        auto* button = ui::makeButton(QStringLiteral("purchasesTab_") + tab, theme::choiceButtonStyle(), this);
        button->setCheckable(true);
        // The map is sorted by name, so the order on screen comes from purchases::tabs() through
        // the layout and not from m_tabs.
        m_tabs[tab] = button;
        tabs->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, tab] { showTab(tab); });
    }
    tabs->addStretch(1);
    column->addLayout(tabs);

    m_pages = new QStackedWidget(this);
    m_documentsPage = buildDocumentsPage();
    m_suppliersPage = buildSuppliersPage();
    m_pages->addWidget(m_documentsPage);
    m_pages->addWidget(m_suppliersPage);
    column->addWidget(m_pages, 1);

    connect(m_new, &QPushButton::clicked, this, [this] {
        // On the suppliers tab the button only asks for another panel and runs no action, which is
        // why refresh() leaves it enabled there while the runner is busy.
        if (m_tab == QLatin1String("suppliers")) {
            emit panelRequested(QStringLiteral("purchases/suppliers"));
            return;
        }
        QPointer<PurchasesView> self(this);
        // The kind is copied at the click, so changing the tab while the action runs does not
        // change what is created.
        const QString kind = m_tab;
        m_runner->run([self, kind] { return createDocument(self, kind); });
    });
    connect(m_book, &purchases::PurchaseBook::listChanged, this, &PurchasesView::refreshDocuments);
    connect(m_book, &purchases::PurchaseBook::detailChanged, this, &PurchasesView::refreshDetail);
    connect(m_suppliers, &purchases::SupplierBook::listChanged, this, &PurchasesView::refreshSuppliers);
    // Both signals end in the same method because it fills the table and the supplier's card
    // together.
    connect(m_suppliers, &purchases::SupplierBook::detailChanged, this, &PurchasesView::refreshSuppliers);
    connect(&m_engine, &Engine::changed, this, &PurchasesView::updateOnline);
    // The open document is redrawn as well, since it is told through Shown::busy whether an action
    // is running.
    connect(m_runner, &ActionRunner::busyChanged, this, [this] {
        refresh();
        refreshDetail();
    });
    connect(m_runner, &ActionRunner::errorChanged, this, &PurchasesView::refresh);
    refreshDocuments();
    refreshSuppliers();
    refreshDetail();
}

// Creates the widgets and their connections; refresh() gives them their texts later, so a change
// of language needs no rebuilding.
QWidget* PurchasesView::buildDocumentsPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace10);

    m_supplierRow = new QWidget(page);
    auto* supplierLine = new QHBoxLayout(m_supplierRow);
    supplierLine->setContentsMargins(0, 0, 0, 0);
    m_ofSupplier = ui::makeLabel(QStringLiteral("purchasesOfSupplier"),
                                 theme::sheet(QStringLiteral("font-weight: 600;")), m_supplierRow, Qt::PlainText);
    m_allSuppliers = ui::makeButton(QStringLiteral("purchasesAllSuppliers"), linkStyle(), m_supplierRow);
    supplierLine->addWidget(m_ofSupplier);
    supplierLine->addWidget(m_allSuppliers);
    supplierLine->addStretch(1);
    column->addWidget(m_supplierRow);
    connect(m_allSuppliers, &QPushButton::clicked, this, [this] {
        // Starts from the filter shown and empties only the supplier, so the kind, period and
        // search stay as they are.
        purchases::Filter f = m_book->shown();
        f.supplierId.clear();
        f.supplierName.clear();
        m_book->setFilter(f);
        refresh();
    });

    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    for (const char* quick : kQuick) {
        const QString name = QStringLiteral("purchasesFigure_") + QLatin1String(quick);
        bo::FigureCard card = pressedCard(name, page);
        m_figures[QLatin1String(quick)] = card;
        figures->addWidget(card.box, 1);
        // The lambda keeps only the pointer, which stays valid because it points to a string
        // literal.
        connect(static_cast<bo::CardButton*>(card.box), &QAbstractButton::clicked, this, [this, quick] {
            m_book->setFilter(purchases::toggledQuick(m_book->shown(), QLatin1String(quick)));
            refresh();
        });
    }
    // This card is a plain box and not a button: it shows a number and sets no filter, so it must
    // not be cast to CardButton as the others are.
    bo::FigureCard count = bo::makeFigureCard(QStringLiteral("purchasesFigure_count"),
                                              ui::makeBox(QStringLiteral("purchasesFigure_count"), page));
    bo::alignStart(count.value);
    m_figures[QStringLiteral("count")] = count;
    figures->addWidget(count.box, 1);
    bo::FigureCard drafts = pressedCard(QStringLiteral("purchasesFigure_drafts"), page);
    m_figures[QStringLiteral("drafts")] = drafts;
    figures->addWidget(drafts.box, 1);
    connect(static_cast<bo::CardButton*>(drafts.box), &QAbstractButton::clicked, this, [this] {
        m_book->setFilter(purchases::toggledDrafts(m_book->shown()));
        refresh();
    });
    column->addLayout(figures);

    auto* choices = new QHBoxLayout();
    choices->setSpacing(theme::kSpace6);
    m_search = ui::makeField(QStringLiteral("purchasesSearch"), theme::fieldStyle(), page);
    m_search->setClearButtonEnabled(true);
    choices->addWidget(m_search, 1);
    m_status = new QComboBox(page);
    m_status->setObjectName(QStringLiteral("purchasesStatus"));
    m_period = new QComboBox(page);
    m_period->setObjectName(QStringLiteral("purchasesPeriod"));
    // Each entry is added with its data alone. filterChosen() reads the data and refresh() writes
    // the texts, so translating an entry does not change its meaning.
    for (const char* s : kStatuses) m_status->addItem(QString(), QLatin1String(s));
    for (const char* p : kPeriods) m_period->addItem(QString(), QLatin1String(p));
    choices->addWidget(m_status);
    choices->addWidget(m_period);
    column->addLayout(choices);
    // textEdited comes from the user's editing and not from setText() or clear(), so refresh() can
    // correct the field without starting a search. The boxes below use activated for the same
    // reason: setCurrentIndex() does not set it off.
    connect(m_search, &QLineEdit::textEdited, m_book, &purchases::PurchaseBook::type);
    connect(m_status, &QComboBox::activated, this, &PurchasesView::filterChosen);
    connect(m_period, &QComboBox::activated, this, &PurchasesView::filterChosen);

    auto* body = new QHBoxLayout();
    body->setSpacing(theme::kSpace14);
    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace8);
    m_documentList = purchases_ui::makeList(QStringLiteral("purchasesList"), m_documentModel, page, [this](const std::string& id) {
        // An empty id is dropped before anything changes, so the error on show stays too.
        if (id.empty()) return;
        m_runner->clearError();
        m_book->open(id);
    }, [this] {
        // The supplier's name takes the room; the category, then the date, give way first.
        const bool invoice = m_documentModel->columnCount() == 6;
        // With six columns, column 3 is hidden first and then column 1; with any other number only
        // column 1 may go. The indexes follow the order of documentHeaders(), so inserting a
        // column there means adjusting them here. The count is read from the model, so the plan
        // fits the columns on show.
        return purchases_ui::ColumnPlan{2, invoice ? std::vector<int>{3, 1} : std::vector<int>{1}};
    });
    left->addWidget(m_documentList, 1);
    m_documentsEmpty = emptyNote(QStringLiteral("purchasesEmpty"), page);
    left->addWidget(m_documentsEmpty);
    left->addStretch(0);
    m_documentsMore = ui::makeButton(QStringLiteral("purchasesMore"), theme::choiceButtonStyle(), page);
    left->addWidget(m_documentsMore);
    body->addLayout(left, 3);
    m_detail = new PurchaseDetail(page);
    // The list and the detail share the width 3 to 2, roughly 600 and 400 of 1000 pixels. A hidden
    // detail takes no room, so the list then gets the whole width.
    body->addWidget(m_detail, 2);
    column->addLayout(body, 1);

    QPointer<PurchasesView> self(this);
    connect(m_documentsMore, &QPushButton::clicked, this, [self] { self->m_runner->run([self] { return self->m_book->more(); }); });
    connect(m_detail, &PurchaseDetail::closeRequested, m_book, &purchases::PurchaseBook::close);
    connect(m_detail, &PurchaseDetail::panelRequested, this, &PurchasesView::panelRequested);
    connect(m_detail, &PurchaseDetail::payRequested, this, [self](const QString& method, const QDate& day) {
        // Raised before run(), so that it already stands if the action finishes before run()
        // returns. When run() reports false the flag is taken back; otherwise the next action to
        // succeed, such as loading more rows, would close the payment form.
        self->m_paying = true;
        if (!self->m_runner->run([self, method, day] { return self->m_book->markPaid(method, day); })) self->m_paying = false;
    });
    connect(m_detail, &PurchaseDetail::unpayRequested, this,
            [self] { self->m_runner->run([self] { return self->m_book->markUnpaid(); }); });
    // A payment that went through closes its form; a refused one leaves it for another try.
    connect(m_runner, &ActionRunner::finished, this, [this](bool ok) {
        // The runner is shared, so this is also reached after creating a document or loading more.
        // m_paying tells the payment apart, and it is lowered after success and failure alike.
        if (ok && m_paying) m_detail->closeForm();
        m_paying = false;
    });
    return page;
}

QWidget* PurchasesView::buildSuppliersPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kSpace10);
    m_supplierSearch = ui::makeField(QStringLiteral("suppliersSearch"), theme::fieldStyle(), page);
    m_supplierSearch->setClearButtonEnabled(true);
    column->addWidget(m_supplierSearch);
    connect(m_supplierSearch, &QLineEdit::textEdited, m_suppliers, &purchases::SupplierBook::type);

    auto* body = new QHBoxLayout();
    body->setSpacing(theme::kSpace14);
    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace8);
    // Column 0 takes the spare width; in a narrow table column 2 is hidden first and column 1
    // after it.
    m_supplierList = purchases_ui::makeList(QStringLiteral("suppliersList"), m_supplierModel, page,
                                            [this](const std::string& id) { m_suppliers->open(id); },
                                            [] { return purchases_ui::ColumnPlan{0, {2, 1}}; });
    left->addWidget(m_supplierList, 1);
    m_suppliersEmpty = emptyNote(QStringLiteral("suppliersEmpty"), page);
    left->addWidget(m_suppliersEmpty);
    m_suppliersMore = ui::makeButton(QStringLiteral("suppliersMore"), theme::choiceButtonStyle(), page);
    left->addWidget(m_suppliersMore);
    body->addLayout(left, 3);
    m_supplierDetail = new SupplierDetail(page);
    body->addWidget(m_supplierDetail, 2);
    column->addLayout(body, 1);

    QPointer<PurchasesView> self(this);
    connect(m_suppliersMore, &QPushButton::clicked, this,
            [self] { self->m_runner->run([self] { return self->m_suppliers->more(); }); });
    connect(m_supplierDetail, &SupplierDetail::closeRequested, m_suppliers, &purchases::SupplierBook::close);
    connect(m_supplierDetail, &SupplierDetail::panelRequested, this, &PurchasesView::panelRequested);
    connect(m_supplierDetail, &SupplierDetail::purchasesRequested, this, [this](const std::string& id, const QString& name) {
        // Shows the invoices of one supplier. The tab and the filter are set while the document
        // book is still offline, and updateOnline() comes last, so the book goes online with the
        // supplier already in its filter.
        purchases::Filter f = purchases::freshTab(m_book->filter(), QStringLiteral("invoice"));
        f.supplierId = id;
        f.supplierName = name;
        m_tab = QStringLiteral("invoice");
        m_search->clear();
        m_book->setFilter(f);
        updateOnline();
    });
    return page;
}

// A static coroutine that takes its arguments by value, so they live in its own frame while it
// waits. The view may be destroyed in the meantime, hence the QPointer in place of this.
QCoro::Task<void> PurchasesView::createDocument(QPointer<PurchasesView> self, QString kind) {
    const std::string id = co_await self->m_book->create(kind);
    // The view is looked at again after the wait, before any member is used. If create() throws,
    // neither the panel request nor the reload happens.
    if (!self) co_return;
    // The new document's panel is asked for before the reload, so it need not wait for the list.
    // An id of 42 gives the section purchases/42.
    emit self->panelRequested(QStringLiteral("purchases/") + QString::fromStdString(id));
    co_await self->m_book->reload();
}

// Counts a search that is typed but not yet sent as work in progress, and asks both books
// whichever tab is shown.
bool PurchasesView::busy() const {
    return m_runner->busy() || m_book->loading() || m_suppliers->loading() || m_book->searchPending() ||
           m_suppliers->searchPending();
}

// Loads nothing: the rights decide only whether the new button is visible and whether the open
// document may be edited, so a redraw is enough.
void PurchasesView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
    refreshDetail();
}

void PurchasesView::showTab(const QString& tab) {
    // Both tabs share one error line, so the error of an earlier action is cleared before it could
    // stand under another tab.
    m_runner->clearError();
    if (tab == QLatin1String("suppliers")) {
        // The document book keeps its filter here, so m_tab and filter().kind differ while the
        // suppliers are shown. The tab buttons follow m_tab; the figures follow the kind.
        m_tab = tab;
    } else {
        // A tab starts afresh; only the supplier filter goes along.
        m_tab = tab;
        // Cleared by hand because refresh() does not touch the field while it has the focus.
        m_search->clear();
        m_book->setFilter(purchases::freshTab(m_book->filter(), tab));
    }
    // Needed even for a click on the tab already shown: the click has unchecked its button, and
    // the refresh in here checks it again.
    updateOnline();
}

void PurchasesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateOnline();
}

// Both books go offline whatever the tab; showEvent() then brings back only the one whose tab is
// current.
void PurchasesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_book->setOnline(false);
    m_suppliers->setOnline(false);
}

// At most one book is online at a time. With the view visible, the engine online and the suppliers
// tab chosen, the document book gets false and the supplier book true; hidden or offline, both get
// false.
void PurchasesView::updateOnline() {
    const bool online = isVisible() && m_engine.state().online;
    const bool suppliers = m_tab == QLatin1String("suppliers");
    m_book->setOnline(online && !suppliers);
    m_suppliers->setOnline(online && suppliers);
    refresh();
    refreshDetail();
}

// Reads both boxes whichever was changed and writes them over the filter shown, so the search, the
// supplier and the rest are kept.
void PurchasesView::filterChosen() {
    purchases::Filter f = m_book->shown();
    f.status = m_status->currentData().toString();
    f.period = m_period->currentData().toString();
    m_book->setFilter(f);
    refresh();
}

void PurchasesView::refreshDocuments() {
    // Rows and headers are built from the same test of the kind, so their columns agree. The
    // current row is marked again by its id after the rows are replaced.
    m_documentModel->setRows(
        purchases::documentRows(m_book->list(), i18n::currentLanguage(), m_book->filter().kind == QLatin1String("invoice")),
        purchases::documentHeaders(m_book->filter().kind == QLatin1String("invoice")));
    m_documentModel->setCurrent(m_book->current());
    refresh();
}

void PurchasesView::refreshDetail() {
    // Repeated here because opening or closing a document reports detailChanged, which does not
    // lead to refreshDocuments().
    m_documentModel->setCurrent(m_book->current());
    if (m_book->current().empty()) {
        m_detail->hide();
        return;
    }
    PurchaseDetail::Shown shown;
    shown.document = m_book->document();
    shown.error = m_book->detailError();
    shown.mayEdit = permission::may(permission::Action::EditPurchases, m_rights);
    shown.online = m_engine.state().online;
    shown.busy = m_runner->busy();
    shown.today = m_engine.now().toLocalTime().date();
    m_detail->show(shown);
    // PurchaseDetail::show(shown) only hides the inherited name, so making the widget visible
    // needs the qualified call. It is filled first, so the previous document does not appear for a
    // moment.
    m_detail->QWidget::show();
}

void PurchasesView::refreshSuppliers() {
    m_supplierModel->setRows(purchases::supplierRows(m_suppliers->list()), purchases::supplierHeaders());
    const Json& current = m_suppliers->current();
    // Anything but an object means that no supplier is open. value() needs an object, so that is
    // asked first, and an empty id then stands for no marked row.
    m_supplierModel->setCurrent(current.is_object() ? current.value("id", std::string()) : std::string());
    if (current.is_object()) {
        m_supplierDetail->show(current, m_engine.state().online);
        m_supplierDetail->QWidget::show();
    } else {
        m_supplierDetail->hide();
    }
    refresh();
}

// Invoices show the three quick cards and the drafts; other kinds show the count and the drafts.
// Hidden cards are filled as well, so they are right as soon as the kind changes.
void PurchasesView::refreshFigures() {
    const purchases::Filter& f = m_book->filter();
    const purchases::Counts& counts = m_book->counts();
    const bool invoice = f.kind == QLatin1String("invoice");
    const bool online = m_engine.state().online;
    const std::pair<const char*, const char*> quick[] = {
        {"pending", "pur.to_pay"}, {"overdue", "pur.overdue"}, {"approval", "pur.approval"}};
    for (const auto& [name, key] : quick) {
        const bo::FigureCard& card = m_figures[QLatin1String(name)];
        const purchases::Figure figure = purchases::quickFigure(f, QLatin1String(name), counts.of(QLatin1String(name)));
        card.box->setVisible(invoice);
        card.caption->setText(i18n::t(key));
        card.value->setText(figure.value);
        card.note->setText(i18n::t(QLatin1String(key) + QStringLiteral("_note")));
        // The cast holds because these boxes were made by pressedCard(). setChecked() does not
        // emit clicked, so marking a card does not toggle its filter again.
        static_cast<bo::CardButton*>(card.box)->setChecked(figure.set);
        card.box->setEnabled(figure.enabled && online);
    }
    // Overdue invoices stand out in red.
    const bool late = counts.overdue > 0;
    // The style is set in both cases: with 2 overdue the value turns red, and back at 0 the plain
    // style has to replace it or the red would stay.
    m_figures[QStringLiteral("overdue")].value->setStyleSheet(
        late ? bo::figureStyle() + theme::sheet(QStringLiteral("color: @danger;")) : bo::figureStyle());

    const bo::FigureCard& count = m_figures[QStringLiteral("count")];
    count.box->setVisible(!invoice);
    count.caption->setText(i18n::t(QStringLiteral("pur.tab.") + f.kind));
    count.value->setText(QString::number(m_book->count()));
    count.note->setText(i18n::t(QStringLiteral("inv.period.") + f.period));

    const bo::FigureCard& drafts = m_figures[QStringLiteral("drafts")];
    const purchases::Figure figure = purchases::draftsFigure(f, counts.drafts);
    drafts.caption->setText(i18n::t("inv.drafts"));
    drafts.value->setText(figure.value);
    drafts.note->setText(i18n::t("pur.drafts_note"));
    static_cast<bo::CardButton*>(drafts.box)->setChecked(figure.set);
    drafts.box->setEnabled(figure.enabled && online);
}

// Writes the whole state afresh each time, so it may be called after any change and in any order
// with the other refreshes. What it sets in fields, boxes and buttons does not set off their user
// signals, so it starts no load through them.
void PurchasesView::refresh() {
    const bool online = m_engine.state().online;
    const bool suppliers = m_tab == QLatin1String("suppliers");
    const bool mayEdit = permission::may(permission::Action::EditPurchases, m_rights);
    const purchases::Filter& f = m_book->filter();
    const QString lang = i18n::currentLanguage();
    m_top.refresh(i18n::t("pur.title"), i18n::t("pur.subtitle"), i18n::t("pur.offline"), !online);
    m_new->setText(i18n::t(suppliers ? QStringLiteral("pur.new_supplier") : QStringLiteral("pur.new.") + m_tab));
    m_new->setVisible(mayEdit);
    m_new->setEnabled(online && (suppliers || !m_runner->busy()));
    QString error = m_runner->error();
    // A failed action goes before a failed load, and only the load error of the book on show is
    // considered.
    if (error.isEmpty()) error = suppliers ? m_suppliers->loadError() : m_book->loadError();
    bo::showError(m_error, error);
    // Offline a new tab or filter could load nothing: the list shown would
    // stand under a choice it does not match. The choices wait with the rest.
    for (auto& [tab, button] : m_tabs) {
        button->setText(i18n::t(QStringLiteral("pur.tab.") + tab));
        button->setChecked(tab == m_tab);
        button->setEnabled(online);
        // Wide enough for its text in the heavier type of the chosen tab, so
        // that choosing it clips nothing (Arabic joins grow the most).
        button->ensurePolished();
        QFont heavy = button->font();
        heavy.setWeight(QFont::DemiBold);
        // Set anew on each refresh because the text, and with it the width, changes with the
        // language.
        button->setMinimumWidth(QFontMetrics(heavy).horizontalAdvance(button->text()) + 2 * theme::kSpace18 + theme::kSpace8);
    }
    m_pages->setCurrentWidget(suppliers ? m_suppliersPage : m_documentsPage);

    // The documents page.
    m_supplierRow->setVisible(!f.supplierId.empty());
    m_ofSupplier->setText(i18n::t("pur.of_supplier", {{"name", f.supplierName}}));
    m_allSuppliers->setText(i18n::t("pur.all_suppliers"));
    refreshFigures();
    for (int i = 0; i < 3; ++i) {
        m_status->setItemText(i, i18n::t(i == 0 ? "inv.status.all" : i == 1 ? "inv.status.draft" : "pur.registered"));
        m_period->setItemText(i, i18n::t(QStringLiteral("inv.period.") + QLatin1String(kPeriods[i])));
    }
    // While a quick filter is set the box does not show f.status. findData() gives -1 for a value
    // it does not know, and max() turns that into the first entry.
    m_status->setCurrentIndex(std::max(0, m_status->findData(f.quick.isEmpty() ? f.status : QString())));
    m_period->setCurrentIndex(std::max(0, m_period->findData(f.period)));
    m_status->setEnabled(online && purchases::statusChoiceEnabled(f));
    m_period->setEnabled(online && purchases::periodChoiceEnabled(f));
    m_search->setEnabled(online);
    m_supplierSearch->setEnabled(online);
    m_allSuppliers->setEnabled(online);
    m_search->setPlaceholderText(i18n::t("pur.search"));
    // The field follows the filter only when nobody is typing: with the focus in it or a search
    // still waiting, f.search may be older than the text and would overwrite it.
    if (!m_search->hasFocus() && !m_book->searchPending() && m_search->text() != f.search) m_search->setText(f.search);
    // With 50 documents counted and 20 loaded, 30 remain and the button offers them. The cast
    // keeps the difference signed, so a list longer than the count gives a negative number, which
    // hides the button.
    const long long rest = m_book->count() - static_cast<long long>(m_book->list().size());
    m_documentsMore->setText(i18n::translate(lang, "messages.more", {{"n", QString::number(std::max(0LL, rest))}}));
    m_documentsMore->setVisible(rest > 0);
    m_documentsMore->setEnabled(online && !m_runner->busy() && !m_book->loading());
    // While a load is on its way the list says so under it, so a slow
    // connection never leaves a page that looks finished.
    m_documentsEmpty->setText(i18n::t(m_book->loading() ? "inv.loading" : "pur.empty"));
    // Loading is announced even under rows already shown. The text for an empty list appears only
    // online, since offline an empty list does not tell whether there are documents.
    m_documentsEmpty->setVisible(m_book->loading() || (m_book->list().empty() && m_engine.state().online));
    m_documentList->setVisible(!m_book->list().empty());

    // The suppliers page.
    m_supplierSearch->setPlaceholderText(i18n::t("pur.search_supplier"));
    // Counted as for the documents: 12 counted and 12 loaded leave 0, and the button is hidden.
    const long long more = m_suppliers->count() - static_cast<long long>(m_suppliers->list().size());
    m_suppliersMore->setText(i18n::translate(lang, "messages.more", {{"n", QString::number(std::max(0LL, more))}}));
    m_suppliersMore->setVisible(more > 0);
    m_suppliersMore->setEnabled(online && !m_runner->busy() && !m_suppliers->loading());
    m_suppliersEmpty->setText(i18n::t(m_suppliers->loading() ? "inv.loading" : "pur.no_suppliers"));
    m_suppliersEmpty->setVisible(m_suppliers->loading() || (m_suppliers->list().empty() && m_engine.state().online));
    m_supplierList->setVisible(!m_suppliers->list().empty());
}

// Rows and headers hold translated texts of their own, so the tables are filled again; refresh()
// alone would leave them in the old language.
void PurchasesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refreshDocuments();
        refreshSuppliers();
        refreshDetail();
    }
    QWidget::changeEvent(event);
}
