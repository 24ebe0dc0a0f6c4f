/*
 * Lists the sales documents under filters and figures, with the open one beside them. The
 * DocumentBook holds the filter, the rows and the open document: the controls write a changed
 * filter into it, and its listChanged and detailChanged signals come back through refreshList()
 * and refreshDetail(). refresh() sets texts, choices and enabled states from the book, the engine
 * and the rights. Actions of the detail run through the ActionRunner, whose busy and error changes
 * redraw the detail. The book counts as online just while the view is visible and the engine is
 * online.
 */
#include "ui/backoffice/documents/documents_view.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "backoffice/documents/document_book.h"
#include "backoffice/documents/document_model.h"
#include "backoffice/documents/documents.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/documents/document_delegate.h"
#include "ui/backoffice/documents/document_detail.h"
#include "ui/backoffice/documents/pdf_window.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// Local to this file, which is why act() takes a plain int in the header.
enum Action { Pdf, Issue, Convert, Email };
// Each string is at once the filter value, the end of the button's object name and the end of its
// text key.
const char* const kTabs[] = {"all", "invoice", "simplified", "credit_note", "quote"};
// The order matters: index 0 is no restriction and has a text key of its own in refresh(), and
// index 1 is what the drafts card selects.
const char* const kStates[] = {"", "draft", "issued"};
const char* const kPeriods[] = {"month", "year", "all"};
// Below this height the figure cards are compact (a 640-high window gives the view about 590).
constexpr int kCompactBelow = 680;

}  // namespace

DocumentsView::DocumentsView(Engine& engine, backoffice::Link& link, const QString& view, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_view(view),
      m_downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)) {
    setObjectName(QStringLiteral("view_") + view);
    // The day is passed as a function, so the book can ask for the current one instead of keeping
    // the day on which the view was built.
    m_book = new documents::DocumentBook(link, [this] { return m_engine.now().toLocalTime().date(); }, this);
    documents::Filter start;
    // Both views share this class; "presupuestos" differs in the tab it opens on and in its title.
    if (view == QLatin1String("presupuestos")) start.tab = QStringLiteral("quote");
    m_book->setFilter(start);
    m_runner = new ActionRunner(this);

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    m_new = ui::makeButton(QStringLiteral("documentsNew"), bo::primaryButtonStyle(), this);
    m_top = bo::addPageTop(this, column, QStringLiteral("documents"), m_new);
    m_error = bo::addErrorNotice(this, column, QStringLiteral("documents"));

    auto* filters = new QHBoxLayout();
    filters->setSpacing(theme::kSpace6);
    for (const char* tab : kTabs) {
        auto* button = ui::makeButton(QStringLiteral("documentsTab_") + QLatin1String(tab), theme::choiceButtonStyle(), this);
        button->setCheckable(true);
        m_tabs[QLatin1String(tab)] = button;
        filters->addWidget(button);
        // `tab` points at a string literal of kTabs, so the copied pointer stays valid for the
        // life of the button.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            // Works on a copy of the filter and changes one field, so the state, period and search
            // stay as they are.
            documents::Filter f = m_book->filter();
            f.tab = QLatin1String(tab);
            m_book->setFilter(f);
            // A click toggles a checkable button by itself. refresh() sets the checks from the
            // filter again, so a second click on the current tab does not leave it unchecked.
            refresh();
        });
    }
    filters->addStretch(1);
    column->addLayout(filters);
    // The search and the state and period choices on their own line.
    auto* choices = new QHBoxLayout();
    choices->setSpacing(theme::kSpace6);
    m_search = ui::makeField(QStringLiteral("documentsSearch"), theme::fieldStyle(), this);
    m_search->setClearButtonEnabled(true);
    choices->addWidget(m_search, 1);
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("documentsState"));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("documentsPeriod"));
    for (int i = 0; i < 3; ++i) m_state->addItem(QString(), QLatin1String(kStates[i]));
    for (int i = 0; i < 3; ++i) m_period->addItem(QString(), QLatin1String(kPeriods[i]));
    // A first choice only: refreshList() at the end of the constructor sets both boxes from the
    // book's filter.
    m_period->setCurrentIndex(1);
    choices->addWidget(m_state);
    choices->addWidget(m_period);
    column->addLayout(choices);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    m_docs = bo::makeFigureCard(QStringLiteral("documentsCount"), ui::makeBox(QStringLiteral("documentsCount"), this));
    m_total = bo::makeFigureCard(QStringLiteral("documentsIssued"), ui::makeBox(QStringLiteral("documentsIssued"), this));
    auto* draftsButton = new bo::CardButton(this);
    draftsButton->setObjectName(QStringLiteral("documentsDrafts"));
    draftsButton->setCursor(Qt::PointingHandCursor);
    m_drafts = bo::makeFigureCard(QStringLiteral("documentsDrafts"), draftsButton);
    for (QWidget* card : {m_docs.box, m_total.box, m_drafts.box}) figures->addWidget(card, 1);
    for (QLabel* value : {m_docs.value, m_total.value, m_drafts.value}) bo::alignStart(value);
    column->addLayout(figures);

    auto* body = new QHBoxLayout();
    body->setSpacing(theme::kSpace14);
    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace8);
    m_model = new documents::DocumentModel(this);
    m_list = bo::makeList(QStringLiteral("documentsList"), m_model, this);
    m_delegate = new DocumentDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    left->addWidget(m_list, 1);
    m_empty = ui::makeLabel(QStringLiteral("documentsEmpty"), bo::noteStyle(), this, Qt::PlainText);
    left->addWidget(m_empty);
    m_more = ui::makeButton(QStringLiteral("documentsMore"), theme::choiceButtonStyle(), this);
    left->addWidget(m_more);
    body->addLayout(left, 3);
    m_detail = new DocumentDetail(this);
    body->addWidget(m_detail, 2);
    column->addLayout(body, 1);

    // Becomes null when the view is destroyed; the tasks given to the runner hold this instead of
    // a bare pointer.
    QPointer<DocumentsView> self(this);
    // activated() fires for a choice by the user, not for setCurrentIndex(), so refresh() can set
    // the boxes without applying the filter again. The search has no such signal here, and
    // refresh() leaves its text alone.
    connect(m_state, &QComboBox::activated, this, &DocumentsView::filterChanged);
    connect(m_period, &QComboBox::activated, this, &DocumentsView::filterChanged);
    connect(m_search, &QLineEdit::textChanged, this, &DocumentsView::filterChanged);
    connect(draftsButton, &QAbstractButton::clicked, this, [this] {
        // Index 1 is "draft". Setting it in code does not fire activated(), so filterChanged() is
        // called by hand. The tab and the period stay as chosen.
        m_state->setCurrentIndex(1);
        filterChanged();
    });
    connect(m_new, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("invoices?nueva=1")); });
    connect(m_more, &QPushButton::clicked, this, [self] { self->m_runner->run([self] { return self->m_book->more(); }); });
    // The note and the error belong to the last action, so both are cleared before another
    // document opens; otherwise they would appear beside it. A row without an id is ignored.
    auto openRow = [this](const QModelIndex& index) {
        const std::string id = m_model->idAt(index.row());
        if (id.empty()) return;
        m_note.clear();
        m_runner->clearError();
        m_book->open(id);
    };
    connect(m_list, &QListView::clicked, this, openRow);
    connect(m_list, &QListView::activated, this, openRow);
    connect(m_detail, &DocumentDetail::closeRequested, m_book, &documents::DocumentBook::close);
    connect(m_detail, &DocumentDetail::panelRequested, this, &DocumentsView::panelRequested);
    // Pairs each plain signal of the detail with its action, so that one loop connects them all in
    // the same way.
    const std::pair<void (DocumentDetail::*)(), int> actions[] = {{&DocumentDetail::pdfRequested, Pdf},
                                                                  {&DocumentDetail::issueConfirmed, Issue},
                                                                  {&DocumentDetail::convertRequested, Convert},
                                                                  {&DocumentDetail::emailRequested, Email}};
    for (const auto& [signal, action] : actions) {
        // `action = action` makes a variable of its own, because a structured binding cannot be
        // captured directly before C++20.
        connect(m_detail, signal, this, [self, action = action] {
            self->m_note.clear();
            self->m_runner->run([self, action] { return act(self, action); });
        });
    }
    connect(m_book, &documents::DocumentBook::listChanged, this, &DocumentsView::refreshList);
    connect(m_book, &documents::DocumentBook::detailChanged, this, &DocumentsView::refreshDetail);
    connect(&m_engine, &Engine::changed, this, &DocumentsView::updateOnline);
    // Being busy affects both halves: the "more" button in refresh() and the action buttons of the
    // detail.
    connect(m_runner, &ActionRunner::busyChanged, this, [this] {
        refresh();
        refreshDetail();
    });
    connect(m_runner, &ActionRunner::errorChanged, this, &DocumentsView::refreshDetail);
    refreshList();
    refreshDetail();
}

bool DocumentsView::busy() const {
    return m_runner->busy() || m_book->loading();
}

void DocumentsView::setRights(const OperatorRights& rights) {
    m_rights = rights;
    refresh();
    refreshDetail();
}

void DocumentsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks the widget visible before it sends this event, so isVisible() in updateOnline() is
    // already true.
    updateOnline();
}

void DocumentsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden view counts as offline for the book, whatever the engine says. Nothing is redrawn
    // here; showEvent() does that.
    m_book->setOnline(false);
}

void DocumentsView::updateOnline() {
    // The widgets follow the engine's state alone, while the book also needs the view to be
    // visible.
    m_book->setOnline(isVisible() && m_engine.state().online);
    refresh();
    refreshDetail();
}

void DocumentsView::filterChanged() {
    documents::Filter f = m_book->filter();
    // The first entry carries an empty string, which stands for all states. The tab is kept, as
    // the copy starts from the current filter.
    f.state = m_state->currentData().toString();
    f.period = m_period->currentData().toString();
    f.search = m_search->text();
    m_book->setFilter(f);
    refresh();
}

// Static, with a guarded pointer, because the view may be destroyed while a request is awaited:
// `self` must be checked after each co_await before it is used. Issue and Convert touch nothing
// afterwards and need no check. Exceptions are not caught here, so a failed action leaves through
// the task and sets no note.
QCoro::Task<void> DocumentsView::act(QPointer<DocumentsView> self, int action) {
    documents::DocumentBook* book = self->m_book;
    switch (action) {
        case Pdf: {
            const QString path = co_await book->pdf(self->m_downloads);
            if (!self) co_return;
            // Sets no text on screen itself; the next refreshDetail() passes the note on, such as
            // the one that follows busyChanged.
            self->m_note = i18n::t("messages.saved", {{"path", QDir::toNativeSeparators(path)}});
            // Null when the system's viewer took the file. The window deletes itself on closing,
            // and the QPointer member then becomes null.
            self->m_pdf = PdfWindow::show(path, self);
            break;
        }
        case Issue:
            co_await book->issue();
            break;
        case Convert:
            co_await book->convert();
            break;
        case Email: {
            const QString email = co_await book->email();
            if (!self) co_return;
            self->m_note = i18n::t("inv.sent", {{"email", email}});
            break;
        }
    }
}

void DocumentsView::refreshList() {
    m_model->setDocuments(m_book->list(), i18n::currentLanguage());
    m_model->setCurrent(m_book->current());
    refresh();
}

void DocumentsView::refreshDetail() {
    m_model->setCurrent(m_book->current());
    // The current id can be set while its document is still loading; the detail is then shown with
    // a null document and says so.
    if (m_book->current().empty()) {
        m_detail->hide();
        return;
    }
    DocumentDetail::Shown shown;
    shown.document = m_book->document();
    shown.error = m_runner->error();
    shown.note = m_note;
    shown.mayEdit = permission::may(permission::Action::EditInvoices, m_rights);
    shown.free = m_engine.state().online && !m_runner->busy();
    m_detail->show(shown);
    // DocumentDetail::show(const Shown&) hides the inherited show(), so the base class has to be
    // named to make the widget visible.
    m_detail->QWidget::show();
}

// Can be called at any time and as often as needed: it reads the book, the engine and the rights
// and changes none of them.
void DocumentsView::refresh() {
    const bool online = m_engine.state().online;
    const documents::Filter& f = m_book->filter();
    const QString lang = i18n::currentLanguage();
    m_top.refresh(i18n::t(m_view == QLatin1String("presupuestos") ? "inv.title_quotes" : "inv.title"),
                  i18n::t("inv.subtitle"), i18n::t("inv.offline"), !online);
    m_new->setText(i18n::t("inv.new"));
    m_new->setVisible(permission::may(permission::Action::EditInvoices, m_rights));
    m_new->setEnabled(online);
    bo::showError(m_error, m_book->loadError());
    for (auto& [tab, button] : m_tabs) {
        button->setText(i18n::t(QStringLiteral("inv.tab.") + tab));
        button->setChecked(tab == f.tab);
    }
    for (int i = 0; i < 3; ++i) {
        // The first state is an empty string and would give the bare key "inv.status.", so it has
        // its own.
        m_state->setItemText(i, i18n::t(i == 0 ? QStringLiteral("inv.status.all") : QStringLiteral("inv.status.") + QLatin1String(kStates[i])));
        m_period->setItemText(i, i18n::t(QStringLiteral("inv.period.") + QLatin1String(kPeriods[i])));
    }
    // findData() gives -1 for a value that is not in the box; max() turns that into the first
    // entry.
    m_state->setCurrentIndex(std::max(0, m_state->findData(f.state)));
    m_period->setCurrentIndex(std::max(0, m_period->findData(f.period)));
    m_search->setPlaceholderText(i18n::t("inv.search"));
    m_delegate->setShowKind(f.tab == QLatin1String("all"));
    m_list->viewport()->update();

    m_docs.caption->setText(i18n::t(QStringLiteral("inv.period.") + f.period));
    m_docs.value->setText(QString::number(m_book->count()));
    m_docs.note->setText(i18n::t("inv.docs"));
    // Gets the loaded rows and the full count, which can differ while "more" is offered, and
    // returns the value together with the key of the note that fits it.
    const documents::IssuedTotal total =
        documents::issuedTotal(m_book->list(), m_book->count(), f.tab, bo::storeCurrency(m_engine.state()));
    m_total.caption->setText(i18n::t("inv.issued_total"));
    m_total.value->setText(i18n::leftToRightRun(total.value));
    m_total.note->setText(i18n::t(total.noteKey));
    const long long drafts = m_book->drafts();
    m_drafts.caption->setText(i18n::t("inv.drafts"));
    // A negative number means that the drafts are not known: it shows a dash and leaves the card
    // usable. With 0 there is nothing to open, so the card is disabled.
    m_drafts.value->setText(drafts < 0 ? QStringLiteral("—") : QString::number(drafts));
    m_drafts.note->setText(i18n::t(drafts == 0 ? "inv.drafts_none" : "inv.drafts_note"));
    m_drafts.box->setEnabled(drafts != 0 && online);

    // With 120 documents and 50 loaded, the button offers 70 more. It disappears once nothing is
    // left.
    const long long rest = m_book->count() - static_cast<long long>(m_book->list().size());
    m_more->setText(i18n::translate(lang, "messages.more", {{"n", QString::number(std::max(0LL, rest))}}));
    m_more->setVisible(rest > 0);
    m_more->setEnabled(online && !m_runner->busy() && !m_book->loading());
    m_empty->setText(i18n::t("inv.empty"));
    // An empty list during loading is not yet a result, so the text waits for the end of the load.
    m_empty->setVisible(m_book->list().empty() && !m_book->loading());
    m_list->setVisible(!m_book->list().empty());
}

void DocumentsView::resizeEvent(QResizeEvent* event) {
    // In a short window the figure cards shrink so that the list shows more
    // than a few rows.
    const bool compact = height() < kCompactBelow;
    for (const bo::FigureCard* card : {&m_docs, &m_total, &m_drafts}) bo::setCompact(*card, compact);
    QWidget::resizeEvent(event);
}

void DocumentsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // refresh() alone would not do: the model receives the language together with its
        // documents.
        refreshList();
        refreshDetail();
    }
    QWidget::changeEvent(event);
}
