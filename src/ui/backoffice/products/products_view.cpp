/*
 * Shows the saved catalogue as a searchable, filterable list with counters above and the chosen
 * item beside it. Data runs one way: onEngineChanged() takes over a new copy, updateRows() works
 * out which items match, updateList() gives the model the first of them, and refresh() and
 * updateDetail() bring the rest of the page in line. Counting runs on a worker thread, so the
 * counters may come later than the copy they describe. Matching rows are kept as indexes together
 * with the copy they index, and the selection as an item id, so that neither is mixed up when the
 * copy changes.
 */
#include "ui/backoffice/products/products_view.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/products/product_model.h"
#include "catalog/catalog_index.h"
#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "operators/access.h"
#include "ui/backoffice/products/product_delegate.h"
#include "ui/backoffice/products/product_detail.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

using products::Filter;

namespace {

constexpr int kDetailPicture = theme::kTouchTarget * 3;

// The local date and time of an ISO 8601 moment in the interface language.
QString localMoment(const Json& savedAt) {
    // A missing, wrongly typed or unreadable moment gives an empty text, which refresh() turns
    // into "prod.never".
    if (!savedAt.is_string()) return {};
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(savedAt.get<std::string>()), Qt::ISODateWithMs);
    if (!moment.isValid()) return {};
    return i18n::leftToRightRun(i18n::shortDateTime(moment, i18n::currentLanguage()));
}

// Both %1 take the object name, which limits the rules to the card itself and leaves its labels
// alone.
QString cardMarkStyle(const QString& objectName) {
    return theme::sheet(QStringLiteral("#%1:checked { background: @accentSoft; border-color: @accent; }"
                                       "#%1:disabled { background: @surface; }")
                            .arg(objectName));
}

}  // namespace

ProductsView::ProductsView(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("view_productos"));
    m_runner = new ActionRunner(this);
    m_pictures = new PictureCache(ProductDelegate::pictureSize(), this);
    // A second cache, because each is made for one picture size. It has no member:
    // setPictureNetwork() and updateDetail() find it by the object name set below and use the
    // result at once, so the name must stay the same in all three places.
    auto* detailPictures = new PictureCache(kDetailPicture, this);
    detailPictures->setObjectName(QStringLiteral("productDetailPictures"));

    auto* column = new QVBoxLayout(this);
    bo::setPageMargins(column);
    const bo::PageHead head = bo::addPageHead(this, column);
    m_title = head.title;
    m_subtitle = head.subtitle;
    m_refresh = ui::makeButton(QStringLiteral("productsRefresh"), theme::choiceButtonStyle(), this);
    m_refresh->setIcon(icons::pixmap(QStringLiteral("view-refresh"), theme::kLinkSymbol, theme::color(QStringLiteral("ink"))));
    head.actions->addWidget(m_refresh);
    m_new = ui::makeButton(QStringLiteral("productsNew"), bo::primaryButtonStyle(), this);
    m_new->setIcon(icons::pixmap(QStringLiteral("list-add"), theme::kLinkSymbol, theme::color(QStringLiteral("onAccent"))));
    head.actions->addWidget(m_new);
    m_saved = ui::makeLabel(QStringLiteral("productsSaved"), bo::noteStyle(), this, Qt::PlainText);
    column->addWidget(m_saved);
    m_error = bo::makeNotice(QStringLiteral("productsError"), bo::Tone::Error, this);
    column->addWidget(m_error);

    // The counters: three pressed as filters, the stock's value shown only.
    auto* cards = new QHBoxLayout();
    cards->setSpacing(theme::kSpace14);
    // The order is shared with filters here and with the captions, figures and notes in refresh(),
    // which go by index. The first three also land in m_cards; the fourth has no button there.
    const char* names[] = {"productsCardItems", "productsCardOut", "productsCardLow", "productsCardValue"};
    const Filter filters[] = {Filter::All, Filter::Out, Filter::Low};
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        QWidget* box = nullptr;
        if (i < 3) {
            auto* button = new bo::CardButton(this);
            button->setObjectName(name);
            button->setCheckable(true);
            button->setCursor(Qt::PointingHandCursor);
            const Filter filter = filters[i];
            // A checkable button flips itself on a click. That does not last: the press ends in
            // refresh(), which sets the checked state of the three from m_filter.
            connect(button, &QAbstractButton::clicked, this, [this, filter] { pressFilter(filter); });
            m_cards.push_back(button);
            box = button;
        } else {
            box = ui::makeBox(name, this);
        }
        const bo::FigureCard card = bo::makeFigureCard(name, box);
        if (i < 3) box->setStyleSheet(bo::cardStyle(name) + cardMarkStyle(name));
        bo::alignStart(card.value);
        m_captions.push_back(card.caption);
        m_values.push_back(card.value);
        m_notes.push_back(card.note);
        cards->addWidget(box, 1);
    }
    column->addLayout(cards);

    auto* body = ui::makeBox(QStringLiteral("productsBody"), this);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(theme::kSpace14);
    auto* left = ui::makeBox(QStringLiteral("productsListBox"), body);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(theme::kSpace8);
    m_search = ui::makeField(QStringLiteral("productsSearch"), theme::fieldStyle(), left);
    m_search->setClearButtonEnabled(true);
    leftColumn->addWidget(m_search);
    // The column heads, in the proportions the delegate paints its cells.
    m_headBox = ui::makeBox(QStringLiteral("productsHeads"), left);
    auto* headLine = new QHBoxLayout(m_headBox);
    headLine->setContentsMargins(theme::kSpace12, 0, theme::kSpace12, 0);
    headLine->setSpacing(0);
    // The same twentieths as ProductDelegate::columnWidths(). The margins of kSpace12 above also
    // match the delegate's, so a change to one side needs the other.
    const int stretch[] = {9, 4, 3, 4};
    int at = 0;
    for (const char* key : {"prod.name", "prod.code", "prod.price", "prod.stock"}) {
        auto* label = ui::makeLabel(QStringLiteral("productsHead"), bo::captionStyle(), m_headBox, Qt::PlainText);
        // The text key travels with the label, so that refresh() can translate the heads without a
        // list of its own.
        label->setProperty("key", QString::fromLatin1(key));
        // Without this the length of a translated word would pull the columns away from their
        // proportions.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The price heads the end of its cell, the stock pill's head stands clear of it.
        if (at == 2) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (at == 3) label->setIndent(theme::kSpace12);
        // Matches the kSpace8 that the delegate takes off the right of each cell, so the head ends
        // above the amounts.
        if (at == 2) label->setIndent(theme::kSpace8);
        headLine->addWidget(label, stretch[at++]);
        m_heads.push_back(label);
    }
    leftColumn->addWidget(m_headBox);
    m_model = new products::ProductModel(this);
    m_list = bo::makeList(QStringLiteral("productsList"), m_model, left);
    m_delegate = new ProductDelegate(*m_pictures, m_list);
    m_list->setItemDelegate(m_delegate);
    leftColumn->addWidget(m_list, 1);
    m_empty = ui::makeLabel(QStringLiteral("productsEmpty"), bo::noteStyle(), left, Qt::PlainText);
    leftColumn->addWidget(m_empty);
    leftColumn->addStretch(0);
    m_more = ui::makeButton(QStringLiteral("productsMore"), theme::choiceButtonStyle(), left);
    leftColumn->addWidget(m_more);
    columns->addWidget(left, 3);
    m_detail = new ProductDetail(body);
    columns->addWidget(m_detail, 2);
    column->addWidget(body, 1);

    QPointer<ProductsView> self(this);
    connect(m_refresh, &QPushButton::clicked, this,
            [self] { self->m_runner->run([self] { return refreshCatalog(self); }); });
    connect(m_new, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("products/create")); });
    // A new search starts again at one page; otherwise the length reached with the "more" button
    // would carry over to other results.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_shown = products::kPage;
        updateRows();
    });
    // The matches stay the same and more of them are shown, so updateList() is enough and the
    // search is not run again.
    connect(m_more, &QPushButton::clicked, this, [this] {
        m_shown += products::kPage;
        updateList();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    // Covers the keyboard as well. Where the platform also activates on a click, the same row is
    // selected twice, with the same result.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    connect(m_detail, &ProductDetail::closeRequested, this, [this] {
        m_selected.clear();
        m_model->setCurrent({});
        updateDetail();
    });
    connect(m_detail, &ProductDetail::panelRequested, this, &ProductsView::panelRequested);
    // Repainting is all a loaded picture needs, since the delegate looks in the cache on each
    // paint.
    connect(m_pictures, &PictureCache::loaded, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(detailPictures, &PictureCache::loaded, this, &ProductsView::updateDetail);
    connect(&m_engine, &Engine::changed, this, &ProductsView::onEngineChanged);
    connect(m_runner, &ActionRunner::busyChanged, this, &ProductsView::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &ProductsView::refresh);
    // Has to come last: it fills the page for the first time and uses the delegate, the model and
    // the detail pane.
    onEngineChanged();
}

bool ProductsView::busy() const {
    return m_runner->busy();
}

void ProductsView::setLevel(AccessLevel level) {
    if (level == m_level) return;
    m_level = level;
    refresh();
    updateDetail();
}

void ProductsView::setPictureNetwork(QNetworkAccessManager* network) {
    // After the caches have their network the list is repainted and the detail read again, since
    // those two steps are what asks for missing pictures.
    m_pictures->setNetwork(network);
    findChild<PictureCache*>(QStringLiteral("productDetailPictures"))->setNetwork(network);
    m_list->viewport()->update();
    updateDetail();
}

// Run by m_runner. The view may be destroyed while the download is awaited, so self is tested
// again after the wait and in each progress call.
QCoro::Task<void> ProductsView::refreshCatalog(QPointer<ProductsView> self) {
    Engine& engine = self->m_engine;
    std::function<void(long long, long long)> progress = [self](long long done, long long total) {
        if (!self) return;
        // Stands on the refresh button in place of its caption, for example "120 / 500".
        self->m_progress = QStringLiteral("%1 / %2").arg(done).arg(total);
        self->refresh();
    };
    try {
        co_await engine.catalogue().refresh(progress);
    } catch (...) {
        // Cleared so that the button gets its caption back. The error is thrown on to the runner,
        // whose signals are connected to refresh().
        if (self) self->m_progress.clear();
        throw;
    }
    if (!self) co_return;
    self->m_progress.clear();
    self->refresh();
}

void ProductsView::onEngineChanged() {
    const EngineState& state = m_engine.state();
    // Set before any repaint, because the delegate asks for pictures only when it believes the
    // till is online.
    m_delegate->setOnline(state.online);
    // Copies are told apart by pointer, not by content. A null one is replaced by an empty index,
    // so the code below can read it without a test.
    if (state.catalog != m_catalog) {
        // A new copy: the counters and the rows are worked out again.
        m_catalog = state.catalog ? state.catalog : std::make_shared<CatalogIndex>();
        // The list comes at once; the counters read every item of the copy,
        // which takes a large catalogue long, so they follow from a worker.
        products::Counters pending;
        // The size is known at once; the other figures show a dash for as long as counting()
        // holds.
        pending.items = m_catalog->size();
        m_counters = pending;
        auto* watcher = new QFutureWatcher<products::Counters>(this);
        // Connected before setFuture(), so that a count that ends quickly is not missed. The
        // handler holds the copy it was started for and compares it with the one in use, so the
        // result of an older count is dropped.
        connect(watcher, &QFutureWatcher<products::Counters>::finished, this,
                [this, watcher, copy = m_catalog] {
                    watcher->deleteLater();
                    if (copy != m_catalog) return;  // a newer copy has its own
                    m_counters = watcher->result();
                    m_counted = copy;
                    // A filter's rows come with the counters.
                    if (m_filter != Filter::All) updateRows();
                    else refresh();
                });
        // The worker holds a shared pointer of its own, which keeps the copy alive even if the
        // view moves on to a newer one or is destroyed.
        watcher->setFuture(QtConcurrent::run([copy = m_catalog] { return products::countersOf(*copy); }));
        updateRows();
        return;
    }
    refresh();
    updateDetail();
}

void ProductsView::pressFilter(Filter filter) {
    // The filter that results is decided by products::pressFilter() from the current and the
    // pressed one. The list then starts again at one page.
    m_filter = products::pressFilter(m_filter, filter);
    m_shown = products::kPage;
    updateRows();
}

void ProductsView::selectRow(int row) {
    const Json item = m_model->itemAt(row);
    if (!item.is_object()) return;
    // Remembered by id, not by row, since a search, a filter or a new copy moves the rows. An
    // empty id counts as no selection in updateDetail().
    m_selected = backoffice::textOf(item, "inventory_item_id").toStdString();
    m_model->setCurrent(m_selected);
    updateDetail();
}

void ProductsView::updateRows() {
    // The rows of "out" and "low" are the counters' (reading every item on
    // this thread froze the till at a large catalogue). While those of a new
    // copy are on their way the list keeps the rows it shows, of the copy
    // before, and follows when they come.
    if (m_filter != Filter::All && counting()) {
        refresh();
        return;
    }
    m_rows = products::rowsFor(*m_catalog, m_search->text(), m_filter, m_counters);
    // The indexes in m_rows mean something in this copy alone. updateList() passes this pointer
    // and not m_catalog, which may already be a newer copy while the old rows stay on show.
    m_rowsCopy = m_catalog;
    updateList();
}

void ProductsView::updateList() {
    // "More" raises m_shown without a limit, so it is capped here: with 100 asked for and 30
    // matches, 30 are shown.
    const std::size_t shown = std::min(m_shown, m_rows.size());
    m_model->setRows(m_rowsCopy, std::vector<std::size_t>(m_rows.begin(), m_rows.begin() + static_cast<long>(shown)));
    // Marked again after the rows are replaced, so that the selected item stays highlighted if it
    // is among them.
    m_model->setCurrent(m_selected);
    refresh();
    updateDetail();
}

void ProductsView::updateDetail() {
    // The item selected, read again from the copy in use (it may have changed).
    Json item = nullptr;
    if (!m_selected.empty() && m_catalog) {
        // The rows on show are tried first. An item that the search hides, or that lies beyond the
        // page shown, is then looked for through the whole catalogue, up to the first match, so
        // the pane stays open while the list changes.
        const int row = m_model->rowOf(m_selected);
        if (row >= 0) {
            item = m_model->itemAt(row);
        } else {
            for (std::size_t i = 0; i < m_catalog->size() && !item.is_object(); ++i) {
                Json candidate = m_catalog->item(i);
                if (backoffice::textOf(candidate, "inventory_item_id").toStdString() == m_selected) item = candidate;
            }
        }
    }
    // The item is gone from the catalogue or nothing was selected, so the id is forgotten and the
    // pane closes.
    if (!item.is_object()) {
        m_selected.clear();
        m_detail->hide();
        return;
    }
    auto* pictures = findChild<PictureCache*>(QStringLiteral("productDetailPictures"));
    const QString url = backoffice::textOf(item, "thumbnail");
    const bool online = m_engine.state().online;
    if (!url.isEmpty() && online) pictures->fetch(url, devicePixelRatioF());
    ProductDetail::Shown shown;
    shown.item = item;
    // Null while the picture is still on its way. The cache's loaded signal calls this method
    // again, and the pane is then built with it.
    shown.picture = url.isEmpty() ? QPixmap() : pictures->picture(url);
    shown.mayEdit = permission::mayEditProducts(m_level);
    shown.online = online;
    m_detail->show(shown);
    // ProductDetail::show(const Shown&) hides QWidget::show(), so the pane is made visible this
    // way.
    m_detail->setVisible(true);
}

// Sets texts, figures and enabled states from what the view already holds. It works out no rows,
// so progress and busy signals can call it often.
void ProductsView::refresh() {
    const EngineState& state = m_engine.state();
    const bool online = state.online;
    m_title->setText(i18n::t("prod.title"));
    m_subtitle->setText(i18n::t("prod.subtitle"));
    m_refresh->setText(m_progress.isEmpty() ? i18n::t("prod.refresh") : i18n::leftToRightRun(m_progress));
    m_refresh->setEnabled(online && !m_runner->busy());
    m_new->setText(i18n::t("prod.new"));
    m_new->setVisible(permission::mayEditProducts(m_level));
    m_new->setEnabled(online);

    const Json& meta = state.catalogMeta;
    const QString moment = localMoment(meta.is_object() && meta.contains("saved_at") ? meta["saved_at"] : Json());
    QString saved = moment.isEmpty() ? i18n::t("prod.never") : i18n::t("prod.saved", {{"date", moment}});
    if (!online) saved += QStringLiteral(" · ") + i18n::t("prod.offline");
    m_saved->setText(saved);
    m_error->setText(m_runner->error());
    m_error->setVisible(!m_runner->error().isEmpty());

    const QString unknown = QStringLiteral("—");
    // The number of items is known as soon as the copy arrives, so it has no dash; the other three
    // wait for the worker.
    const QString counts[] = {QString::number(m_counters.items), counting() ? unknown : QString::number(m_counters.out),
                              counting() ? unknown : QString::number(m_counters.low),
                              counting() ? unknown : products::valueText(m_counters)};
    const char* captions[] = {"prod.items", "prod.out", "prod.low", "prod.value"};
    for (int i = 0; i < 4; ++i) {
        m_captions[static_cast<size_t>(i)]->setText(i18n::t(captions[i]));
        m_values[static_cast<size_t>(i)]->setText(i18n::leftToRightRun(counts[i]));
    }
    m_notes[0]->setText(i18n::t("prod.items_note"));
    m_notes[1]->setText(i18n::t("prod.out_note"));
    m_notes[2]->setText(i18n::t("prod.low_note", {{"n", QString::number(products::kLowStock)}}));
    m_notes[3]->setText(i18n::t("prod.value_note"));
    // A filter that would show nothing cannot be pressed.
    m_cards[1]->setEnabled(m_counters.out > 0);
    m_cards[2]->setEnabled(m_counters.low > 0);
    const Filter filters[] = {Filter::All, Filter::Out, Filter::Low};
    for (int i = 0; i < 3; ++i) m_cards[static_cast<size_t>(i)]->setChecked(m_filter == filters[i]);

    m_search->setPlaceholderText(i18n::t("prod.search"));
    for (QLabel* head : m_heads) head->setText(i18n::t(head->property("key").toString()));
    const bool none = m_model->rowCount() == 0;
    // Tells a search or filter without matches ("prod.none") from a catalogue that is empty or not
    // there yet ("prod.empty").
    m_empty->setText(i18n::t(m_catalog && !m_catalog->empty() ? "prod.none" : "prod.empty"));
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    m_headBox->setVisible(!none);
    // The matches not yet in the list: 120 found and 50 shown leave 70. The sizes are unsigned, so
    // the model must never hold more rows than m_rows; updateList() keeps to that by filling it
    // from the front of m_rows.
    const std::size_t rest = m_rows.size() - static_cast<std::size_t>(m_model->rowCount());
    m_more->setText(i18n::t("messages.more", {{"n", QString::number(rest)}}));
    m_more->setVisible(rest > 0);
}

void ProductsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        // The delegate mirrors its cells and marks its text runs while painting, so the list needs
        // a repaint, and the detail, which sets its texts when built, is built again.
        m_list->viewport()->update();
        refresh();
        updateDetail();
    }
    QWidget::changeEvent(event);
}
