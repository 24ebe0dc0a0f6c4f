/*
 * Puts the customer list, the record and the form on one page and keeps them in step with the
 * book, which holds the list, the current customer and the loading state. User actions go to the
 * book, directly or as coroutines run by one of two runners. Its signals come back to refreshList
 * and refreshDetail, which pass on to refresh for the texts and the enabled and visible states.
 * The page index of the side stack doubles as state: while the form is on, refreshDetail leaves
 * the stack alone, so code that leaves the form has to switch the page first.
 */
#include "ui/backoffice/customers/customers_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QSizePolicy>

#include "backoffice/customers/customer_book.h"
#include "backoffice/customers/customer_model.h"
#include "backoffice/customers/customers.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/customers/customer_delegate.h"
#include "ui/backoffice/customers/customer_detail.h"
#include "ui/backoffice/customers/customer_form.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Page indexes of m_side. They must match the order in which the constructor adds the widgets:
// m_loading is Empty (0), m_detail is Detail (1) and m_form is Form (2).
enum Side { Empty, Detail, Form };

}  // namespace

CustomersView::CustomersView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("view_clientes"));
    m_book = new customers::CustomerBook(link, this);
    m_runner = new ActionRunner(this);
    m_saveRunner = new ActionRunner(this);

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_new = ui::makeButton(QStringLiteral("customersNew"), bo::primaryButtonStyle(), this);
    m_top = bo::addPageTop(this, column, QStringLiteral("customers"), m_new);
    m_error = bo::addErrorNotice(this, column, QStringLiteral("customers"));

    m_body = ui::makeBox(QStringLiteral("customersBody"), this);
    auto* columns = new QHBoxLayout(m_body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(theme::kSpace14);
    auto* left = ui::makeBox(QStringLiteral("customersListBox"), m_body);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(theme::kSpace8);
    auto* searchLine = new QHBoxLayout();
    m_search = ui::makeField(QStringLiteral("customersSearch"), theme::fieldStyle(), left);
    m_search->setClearButtonEnabled(true);
    m_count = ui::makeLabel(QStringLiteral("customersCount"), bo::noteStyle(), left, Qt::PlainText);
    m_count->setWordWrap(false);
    searchLine->addWidget(m_search, 1);
    searchLine->addWidget(m_count);
    leftColumn->addLayout(searchLine);
    // The column heads, in the proportions the delegate paints its cells.
    auto* heads = ui::makeBox(QStringLiteral("customersHeads"), left);
    auto* headLine = new QHBoxLayout(heads);
    headLine->setContentsMargins(theme::kSpace12, 0, theme::kSpace12, 0);
    headLine->setSpacing(0);
    for (const char* key : {"cus.name", "cus.tax_id", "cus.contact", "cus.city"}) {
        auto* label = ui::makeLabel(QStringLiteral("customersHead"), bo::captionStyle(), heads, Qt::PlainText);
        // The translation key travels with the label, so refresh can set the head's text again
        // after a language change without a second list of keys.
        label->setProperty("key", QString::fromLatin1(key));
        // Ignored keeps a long translated head from widening its column, so the stretch factors
        // alone share out the width. With 2, 1, 1 and 1, a line of 500 pixels gives the name 200
        // and the others 100 each.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headLine->addWidget(label, QLatin1String(key) == QLatin1String("cus.name") ? 2 : 1);
        m_heads.push_back(label);
    }
    leftColumn->addWidget(heads);
    m_model = new customers::CustomerModel(this);
    m_list = bo::makeList(QStringLiteral("customersList"), m_model, left);
    m_list->setItemDelegate(new CustomerDelegate(m_list));
    leftColumn->addWidget(m_list, 1);
    m_empty = ui::makeLabel(QStringLiteral("customersEmpty"), bo::noteStyle(), left, Qt::PlainText);
    leftColumn->addWidget(m_empty);
    leftColumn->addStretch(0);
    m_more = ui::makeButton(QStringLiteral("customersMore"), theme::choiceButtonStyle(), left);
    leftColumn->addWidget(m_more);
    columns->addWidget(left, 3);

    m_side = new QStackedWidget(m_body);
    m_side->setObjectName(QStringLiteral("customersSide"));
    m_loading = ui::makeLabel(QStringLiteral("customersLoading"), bo::noteStyle(), m_side, Qt::PlainText);
    m_loading->setAlignment(Qt::AlignCenter);
    m_detail = new CustomerDetail(m_side);
    m_form = new CustomerForm(m_side);
    m_side->addWidget(m_loading);
    m_side->addWidget(m_detail);
    m_side->addWidget(m_form);
    columns->addWidget(m_side, 2);
    column->addWidget(m_body, 1);

    // The coroutines can still be suspended when the view is destroyed. They carry this QPointer,
    // which turns null then, instead of a bare this.
    QPointer<CustomersView> self(this);
    connect(m_search, &QLineEdit::textChanged, m_book, &customers::CustomerBook::type);
    connect(m_more, &QPushButton::clicked, this, [self] { self->m_runner->run([self] { return more(self); }); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(m_new, &QPushButton::clicked, this, [this] { openForm(nullptr); });
    connect(m_detail, &CustomerDetail::closeRequested, m_book, &customers::CustomerBook::close);
    connect(m_detail, &CustomerDetail::editRequested, this, [this] { openForm(m_book->record()); });
    connect(m_detail, &CustomerDetail::panelRequested, this, &CustomersView::panelRequested);
    // The page is switched before refreshDetail, which would otherwise see the form and return at
    // once. If no customer is open, refreshDetail moves on from Detail to Empty.
    connect(m_form, &CustomerForm::cancelRequested, this, [this] {
        m_saveRunner->clearError();
        m_side->setCurrentIndex(Detail);
        refreshDetail();
    });
    connect(m_form, &CustomerForm::saveRequested, this, [self](const Json& editing, const Json& body) {
        self->m_saveRunner->run([self, editing, body] { return save(self, editing, body); });
    });
    connect(m_book, &customers::CustomerBook::listChanged, this, &CustomersView::refreshList);
    connect(m_book, &customers::CustomerBook::detailChanged, this, &CustomersView::refreshDetail);
    connect(&m_engine, &Engine::changed, this, &CustomersView::updateOnline);
    // Both runners lead to refresh: it shows the error of m_runner above the list and hands the
    // busy state and error of m_saveRunner to the form.
    for (ActionRunner* runner : {m_runner, m_saveRunner}) {
        connect(runner, &ActionRunner::busyChanged, this, &CustomersView::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &CustomersView::refresh);
    }
    // refresh touches nearly all the widgets made above, so these first calls stay at the end of
    // the constructor.
    refreshList();
    refreshDetail();
}

bool CustomersView::busy() const {
    return m_runner->busy() || m_saveRunner->busy() || m_book->loading();
}

// The book learns of the credit right first. The detail is then rebuilt, because its credit
// section and its edit right are worked out from m_rights at the time it is shown.
void CustomersView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    m_book->setCreditAllowed(permission::may(permission::Action::SeeCustomerCredit, rights));
    refresh();
    refreshDetail();
}

void CustomersView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateOnline();
}

void CustomersView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Coming back on screen loads the list again.
    m_book->setOnline(false);
}

// The book counts as online only while the page is on screen as well. With the engine online but
// the page hidden it is told false, and showEvent comes back here to tell it true.
void CustomersView::updateOnline() {
    m_book->setOnline(isVisible() && m_engine.state().online);
    refresh();
    if (m_side->currentIndex() == Detail) refreshDetail();
}

// The row is checked against the book's list, which may have become shorter than the index
// suggests. Switching to Detail before opening lets the book's detailChanged reach the panel; it
// also leaves a form that was being filled in.
void CustomersView::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_book->list().size())) return;
    m_saveRunner->clearError();
    m_side->setCurrentIndex(Detail);
    m_book->open(m_book->list()[static_cast<size_t>(row)]);
}

// A null record starts a new customer. The closing refresh passes the current connection and save
// state on to the form, which start does not know.
void CustomersView::openForm(const Json& record) {
    m_saveRunner->clearError();
    m_form->start(record);
    m_side->setCurrentIndex(Form);
    refresh();
}

QCoro::Task<void> CustomersView::more(QPointer<CustomersView> self) {
    co_await self->m_book->more();
}

// The Json arguments are taken by value so that the coroutine owns them; references could dangle
// once it is suspended. After the wait, self is tested before the view is touched. Should the
// book's save throw, the lines after it do not run and the form stays up with its values.
QCoro::Task<void> CustomersView::save(QPointer<CustomersView> self, Json editing, Json body) {
    co_await self->m_book->save(std::move(editing), std::move(body));
    if (!self) co_return;
    // The saved record shows in the detail (the book opened it).
    self->m_side->setCurrentIndex(Detail);
    self->refreshDetail();
}

void CustomersView::refreshList() {
    m_model->setCustomers(m_book->list());
    m_model->setCurrent(m_book->current());
    refresh();
}

// The current row is marked before the early return, so the list stays right even while the form
// covers the detail.
void CustomersView::refreshDetail() {
    m_model->setCurrent(m_book->current());
    // The form stays until it is saved or cancelled.
    if (m_side->currentIndex() == Form) return;
    // Both must be missing for the empty page. A customer that is current but has no record yet
    // still goes to the detail, which also receives the book's error.
    if (m_book->current().empty() && !m_book->record().is_object()) {
        m_side->setCurrentIndex(Empty);
        m_loading->clear();
        refresh();
        return;
    }
    CustomerDetail::Shown shown;
    shown.record = m_book->record();
    // The right is asked here as well as passed to the book. Without it the detail gets null and
    // leaves out the credit section, whatever the book holds.
    shown.credit = permission::may(permission::Action::SeeCustomerCredit, m_rights) ? m_book->credit() : Json(nullptr);
    shown.error = m_book->detailError();
    shown.mayEdit = permission::may(permission::Action::EditCustomers, m_rights);
    shown.online = m_engine.state().online;
    shown.currency = bo::storeCurrency(m_engine.state());
    m_detail->show(shown);
    m_side->setCurrentIndex(Detail);
    refresh();
}

// Sets everything from the present state and can be called at any time. It must not call
// refreshList or refreshDetail, as both call it.
void CustomersView::refresh() {
    const bool online = m_engine.state().online;
    const bool mayEdit = permission::may(permission::Action::EditCustomers, m_rights);
    m_top.refresh(i18n::t("cus.title"), i18n::t("cus.subtitle"), i18n::t("cus.offline"), !online);
    m_new->setText(i18n::t("cus.new"));
    m_new->setVisible(mayEdit);
    m_new->setEnabled(online);
    bo::showError(m_error, m_runner->error());
    m_search->setPlaceholderText(i18n::t("cus.search"));
    for (QLabel* head : m_heads) head->setText(i18n::t(head->property("key").toString()));
    m_count->setText(i18n::t("cus.count", {{"n", QString::number(m_book->count())}}));
    // What the book counts beyond the rows already loaded: a count of 120 with 50 rows leaves 70.
    // The size is cast to a signed type so that a list longer than the count gives a negative
    // number, which hides the button and is shown as 0.
    const long long rest = m_book->count() - static_cast<long long>(m_book->list().size());
    m_more->setText(i18n::t("messages.more", {{"n", QString::number(std::max(0LL, rest))}}));
    m_more->setVisible(rest > 0);
    m_more->setEnabled(online && !m_runner->busy() && !m_book->loading());
    const bool none = m_book->list().empty();
    m_empty->setText(i18n::t(m_book->query().isEmpty() ? "cus.empty" : "cus.none"));
    // An empty list is put down to there being no customers, or no match for the search, only when
    // online and not loading; otherwise the rows may simply not have arrived.
    m_empty->setVisible(none && !m_book->loading() && online);
    m_list->setVisible(!none);
    if (m_side->currentIndex() == Empty) m_loading->setText(m_book->loading() && none ? i18n::t("inv.loading") : QString());
    m_form->setState(online, m_saveRunner->busy(), m_saveRunner->error());
}

// refreshList reaches the page's own texts through refresh. The form has its own retranslate,
// which keeps what was typed, and the detail is rebuilt only if it is the page on show.
void CustomersView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_form->retranslate();
        refreshList();
        if (m_side->currentIndex() == Detail) refreshDetail();
    }
    QWidget::changeEvent(event);
}
