#include "ui/selling/selling_page.h"

#include <QAbstractSpinBox>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QStyle>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "api/catalog_search.h"
#include "api/client.h"
#include "base/errors.h"
#include "base/json_fields.h"
#include "catalog/catalog_index.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/cart.h"
#include "selling/money.h"
#include "ui/frame/terminal_banner.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"
#include "ui/selling/done_view.h"
#include "ui/selling/pay_dialog.h"
#include "ui/selling/serial_dialog.h"
#include "ui/selling/ticket_panel.h"
#include "update/update_flags.h"

namespace {

// The ticket beside the tiles, and a tile title's room for two lines.
constexpr int kTicketWidth = 400;
constexpr int kTileTitleHeight = 40;

constexpr int kTiles = 60;
constexpr int kTileMinWidth = 140;
constexpr int kTileSpacing = 10;
constexpr int kFocusMs = 1500;
constexpr int kServerResults = 30;
// The refresh before adding only brings the server's current price. A server
// that hangs must not hold a cashier's tap for the request's whole time-out
// (the cashier taps again and the article goes in twice): past this the local
// article goes in as it is, and the connection state is left to the next
// tracked call.
constexpr int kRefreshDeadlineMs = 1500;
constexpr int kSerialResults = 10;
constexpr int kPicturePx = 44;
// The grid's refresh after a scan, posted once the window has started its
// next repaint, so that the scanned line is painted before the sixty tiles are
// refilled. It carries how many times the grid had been filled when the scan
// emptied the field: a grid filled meanwhile (typing, the server's results)
// stands.
const QEvent::Type kGridAfterScan = static_cast<QEvent::Type>(QEvent::registerEventType());
// Should no repaint come (a hidden window), the grid is refilled after this.
constexpr int kGridAfterScanLatestMs = 100;

class GridAfterScan : public QEvent {
public:
    explicit GridAfterScan(int fills) : QEvent(kGridAfterScan), fills(fills) {}
    const int fills;
};

QString textOf(const Json& item, const char* name) {
    return QString::fromStdString(json_fields::strict::textAt(item, name).value_or(std::string()));
}

std::optional<double> numberOf(const Json& item, const char* name) {
    return json_fields::strict::numberAt(item, name);
}

bool tracked(const Json& item) {
    return item.value("tracked", false) == true;
}

// Falls back to EUR when the state has no fiscal data, its rules are not a JSON object, or the
// code is absent or empty. The is_object test has to come first, since value throws on JSON that
// is not an object.
std::string currencyOf(const EngineState& state) {
    if (state.fiscal && state.fiscal->rules.is_object()) {
        const std::string code = state.fiscal->rules.value("currency_code", std::string());
        if (!code.empty()) return code;
    }
    return "EUR";
}

// The first two letters of the title, for a tile without a picture.
QString initialsOf(const QString& title) {
    // Digits count as letters here, and spaces and punctuation are skipped: "iPhone 15" gives IP,
    // "3-in-1 cable" gives 3I. A title with neither gives a question mark.
    QString letters;
    for (const QChar c : title) {
        if (c.isLetterOrNumber()) letters += c.toUpper();
        if (letters.size() == 2) break;
    }
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

QPushButton* makeTile(QWidget* parent) {
    auto* tile = new QPushButton(parent);
    tile->setMinimumWidth(kTileMinWidth);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setStyleSheet(theme::sheet(QStringLiteral(
        "QPushButton { background: @surface; border: @hairline solid @lineCoolSoft; border-radius: "
        "@radiusL;"
        " padding: @space8; text-align: left; min-height: @tileHeight; max-height: @tileHeight; }"
        "QPushButton:pressed, QPushButton[working=\"true\"] { background: @accentSoft;"
        " border-color: @accent; }"
        "QPushButton:disabled { background: @coolSurface; }")));
    auto* layout = new QVBoxLayout(tile);
    // A long name takes three lines in the narrowest window (taller ones in
    // the Arabic font): the tile's fixed height leaves them room.
    layout->setContentsMargins(theme::kSpace10, theme::kSpace8, theme::kSpace10, theme::kSpace8);
    layout->setSpacing(theme::kSpace4);
    const auto label = [tile, layout](const char* name, const QString& style) {
        QLabel* l = ui::makeLabel(QString::fromLatin1(name), style, tile);
        l->setWordWrap(false);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(l);
        return l;
    };
    QLabel* badge = label(
        "initials", theme::sheet(QStringLiteral(
                        "background: @initialsBg; color: @initials; border-radius: @radiusPill;"
                        " font-size: @fontLead; font-weight: 700;")));
    badge->setFixedSize(2 * theme::kRadiusPill, 2 * theme::kRadiusPill);
    badge->setAlignment(Qt::AlignCenter);
    QLabel* title = label("title", QStringLiteral("font-weight: 600;"));
    title->setWordWrap(true);
    title->setMinimumHeight(kTileTitleHeight);
    label(
        "price",
        theme::sheet(QStringLiteral("font-size: @fontControl; font-weight: 800; color: @figure;")));
    label("stock", QString());
    layout->addStretch(1);
    return tile;
}

// Marks a tile as at work for as long as it lives.
class TileAtWork {
public:
    // Held in a coroutine, it ends the mark on every way out, exceptions included. The tile is
    // held weakly, as it may be deleted during a wait; a null tile, as for a scan, marks nothing.
    explicit TileAtWork(QPointer<QPushButton> tile) : m_tile(std::move(tile)) { mark(true); }
    ~TileAtWork() { mark(false); }
    TileAtWork(const TileAtWork&) = delete;
    TileAtWork& operator=(const TileAtWork&) = delete;

private:
    void mark(bool working) {
        if (!m_tile) return;
        m_tile->setProperty("working", working);
        // A dynamic property reaches the style sheet only when polished again.
        m_tile->style()->unpolish(m_tile);
        m_tile->style()->polish(m_tile);
    }
    QPointer<QPushButton> m_tile;
};

bool atWork(const QPushButton* tile) {
    return tile->property("working").toBool();
}

}  // namespace

// Counts a search or an addition as running for as long as it lives.
struct SellingPage::Running {
    // The page is held weakly: if it is deleted while a coroutine waits, the destructor leaves the
    // counter alone. Since the object lives in the coroutine's frame, the count goes down on every
    // exit, by co_return or by exception.
    explicit Running(QPointer<SellingPage> page) : page(std::move(page)) {
        if (this->page) ++this->page->m_running;
    }
    ~Running() {
        if (page) --page->m_running;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    QPointer<SellingPage> page;
};

SellingPage::SellingPage(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("sellingPage"));
    m_pictures = new PictureCache(kPicturePx, this);
    connect(m_pictures, &PictureCache::loaded, this, [this](const QString& url) {
        for (std::size_t i = 0; i < m_results.size() && i < m_tiles.size(); ++i) {
            if (textOf(m_results[i], "thumbnail") == url) showTilePicture(m_tiles[i], m_results[i]);
        }
    });
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(theme::kSpace16);

    auto* left = new QVBoxLayout();
    left->setSpacing(theme::kSpace10);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setMinimumHeight(theme::kTouchXl);
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(theme::sheet(
        QStringLiteral("QLineEdit { font-size: @fontSection; border: @stroke solid @lineCool;"
                       " border-radius: @radiusM; padding: 0 @space14; }"
                       "QLineEdit:focus { border-color: @accent; }")));
    left->addWidget(m_search);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(theme::sheet(
        QStringLiteral("background: @pendingBg; color: @pending; border-radius: @radiusS;"
                       " padding: @space8 @space12;")));
    m_notice->hide();
    left->addWidget(m_notice);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_grid = new QWidget(scroll);
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kTileSpacing);
    for (int i = 0; i < kTiles; ++i) {
        QPushButton* tile = makeTile(m_grid);
        tile->setObjectName(QStringLiteral("tile%1").arg(i));
        tile->hide();
        connect(tile, &QPushButton::clicked, this, [this, i, tile] {
            // A second tap while the first is at work would add the article twice.
            if (i < static_cast<int>(m_results.size()) && !atWork(tile))
                startDetached(
                    touch(QPointer<SellingPage>(this), m_results[i], QPointer<QPushButton>(tile)),
                    "SellingPage::touch");
        });
        m_tiles.push_back(tile);
    }
    grid->setRowStretch(kTiles, 1);  // below the last possible row
    scroll->setWidget(m_grid);
    left->addWidget(scroll, 1);
    outer->addLayout(left, 1);

    m_ticket = new TicketPanel(this);
    m_ticket->setFixedWidth(kTicketWidth);
    outer->addWidget(m_ticket);
    m_terminalBanner = new TerminalBanner(m_engine, m_ticket);
    m_ticket->setBannerWidget(m_terminalBanner);

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        setNotice(QString());
        if (!m_clearingAfterScan) runSearch();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QString typed = m_search->text().trimmed();
        if (typed.isEmpty()) return;
        startDetached(enter(QPointer<SellingPage>(this), typed, ++m_sequence),
                      "SellingPage::enter");
    });
    connect(m_ticket, &TicketPanel::chargeRequested, this,
            [this] { emit chargeRequested(m_ticket->cart()); });
    connect(this, &SellingPage::chargeRequested, this, &SellingPage::openPayDialog);
    connect(&m_engine, &Engine::changed, this, [this] {
        m_ticket->setCurrency(currencyOf(m_engine.state()));
        // A new catalogue (downloaded again) shows at once.
        if (m_engine.state().catalog.get() != m_shownCatalog) {
            runSearch();
        } else if (m_engine.state().online != m_shownOnline) {
            drawTiles();  // pictures only while online
        }
        refreshCharge();
        takeOutcome();
    });

    // A scanner types wherever the focus is: bring it back to the search box
    // when nothing else is being typed into.
    m_focusTimer = new QTimer(this);
    m_focusTimer->setInterval(kFocusMs);
    connect(m_focusTimer, &QTimer::timeout, this, &SellingPage::keepScannerFocus);
    m_focusTimer->start();

    m_ticket->setCurrency(currencyOf(m_engine.state()));
    reflowTiles();
    retranslate();
    runSearch();
    refreshCharge();
    // An outcome settled while no page was there is shown now.
    QTimer::singleShot(0, this, [this] { takeOutcome(); });
}

void SellingPage::setUpdateFlags(update::UpdateFlags* flags) {
    m_updateFlags = flags;
    if (!flags) return;
    connect(m_ticket, &TicketPanel::cartChanged, this, &SellingPage::reportSaleOpen);
    connect(flags, &update::UpdateFlags::changed, this, [this] { setChargeAllowed(!m_updateFlags->updating()); });
    // The page going away closes its sale.
    connect(this, &QObject::destroyed, flags, [flags] { flags->setSaleOpen(false); });
    reportSaleOpen();
    setChargeAllowed(!flags->updating());
}

void SellingPage::reportSaleOpen() {
    if (m_updateFlags) m_updateFlags->setSaleOpen(m_payOpen || !m_ticket->cart().empty());
}

void SellingPage::setPayDialogOpen(bool open) {
    m_payOpen = open;
    reportSaleOpen();
    // The dialog shows the terminal's state itself while it is open.
    m_terminalBanner->setSuppressed(open);
}

void SellingPage::setChargeAllowed(bool allowed) {
    m_ownerAllows = allowed;
    refreshCharge();
}

void SellingPage::refreshCharge() {
    const EngineState& state = m_engine.state();
    // No second charge while the fate of one is unknown or the terminal's
    // question is open.
    m_ticket->setChargeAllowed(m_ownerAllows && state.pending.is_null() && state.attempt.is_null());
}

void SellingPage::openPayDialog(const selling::Cart& cart) {
    // One dialog at a time, and none for an empty cart. The conditions of refreshCharge are tested
    // again here because the engine's state counts at the moment of opening, not the button's last
    // look.
    if (m_payDialog || cart.empty()) return;
    const EngineState& state = m_engine.state();
    if (!m_ownerAllows || !state.pending.is_null() || !state.attempt.is_null()) return;
    auto* dialog = new PayDialog(m_engine, cart, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_payDialog = dialog;
    setPayDialogOpen(true);
    // The cart empties as soon as the sale is charged, but the result waits in m_doneNext until
    // the pay dialog has finished, so the two dialogs do not overlap.
    connect(dialog, &PayDialog::charged, this, [this](const selling::ChargeResult& result) {
        setCart({});
        m_doneNext = result;
    });
    // The pending charge banner takes over; the lines are kept in the pending
    // record and come back if the sale did not happen.
    connect(dialog, &PayDialog::uncertain, this, [this] { setCart({}); });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // It is deleted from the event loop; meanwhile a search by name
        // finds only the dialog that is open.
        dialog->setObjectName(QString());
        m_payDialog = nullptr;
        setPayDialogOpen(false);
        refreshCharge();
        if (m_doneNext) {
            const selling::ChargeResult result = *m_doneNext;
            m_doneNext.reset();
            openDoneView(result);
        }
    });
    dialog->open();
}

void SellingPage::openDoneView(const selling::ChargeResult& result) {
    // One done view at a time. The old one's finished handler sets m_doneView to null, so closing
    // has to come before the new view is stored.
    if (m_doneView) {
        m_doneView->setObjectName(QString());
        m_doneView->close();
    }
    auto* view = new DoneView(m_engine, result, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    m_doneView = view;
    connect(view, &QDialog::finished, this, [this, view] {
        view->setObjectName(QString());  // as the pay dialog's
        m_doneView = nullptr;
        m_search->setFocus();
    });
    // On a hidden page the view is kept unopened; showEvent opens it when the page comes back.
    if (isVisible()) view->open();
}

void SellingPage::takeOutcome() {
    const Json value = m_engine.state().outcome;
    if (m_takingOutcome || value.is_null()) return;
    m_takingOutcome = true;
    std::optional<selling::Outcome> outcome;
    try {
        outcome = value.get<selling::Outcome>();
    } catch (...) {
        // Unreadable: nothing to show, but it must not come back forever.
    }
    if (outcome && outcome->type == selling::Outcome::Type::Sold && outcome->result) {
        setNotice(i18n::t(QStringLiteral("pending.sold")));
        openDoneView(*outcome->result);
    } else if (outcome && outcome->type == selling::Outcome::Type::NotSold) {
        // Through the page, so that the returned lines count as a sale open.
        if (m_ticket->cart().empty() && !m_payDialog) setCart(outcome->lines);
        setNotice(i18n::t(QStringLiteral("pending.not_sold")));
    }
    m_engine.charging().clearOutcome();
    m_takingOutcome = false;
}

void SellingPage::setCart(selling::Cart cart) {
    m_ticket->setCart(std::move(cart));
    reportSaleOpen();
}

void SellingPage::setNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

QString SellingPage::noticeText() const {
    // isHidden reads the label's own state. isVisible would also be false while the whole page is
    // hidden and lose the notice.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void SellingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reflowTiles();
}

void SellingPage::reflowTiles() {
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    // A narrower ticket in a small window leaves room for three columns.
    const int ticketWidth = width() < 960 ? 340 : 400;
    if (m_ticket->width() != ticketWidth) m_ticket->setFixedWidth(ticketWidth);
    // The grid's room: the page less the ticket, the gap and a scroll bar.
    const int room = width() - ticketWidth - 16 - 16;
    // A column needs 140 + 20 + 10 = 170 pixels; the gap added to the room makes up for the last
    // column having none. A page 1000 wide has 1000 - 400 - 32 = 568 left, and 578 / 170 gives 3
    // columns. At 900 the ticket takes 340, leaving 528 and again 3, where a ticket of 400 would
    // leave room for 2. The clamp keeps the count from 2 to 5.
    const int columns = std::clamp((room + kTileSpacing) / (kTileMinWidth + 20 + kTileSpacing), 2, 5);
    if (columns == m_columns) return;
    for (int i = 0; i < kTiles; ++i) grid->removeWidget(m_tiles[static_cast<std::size_t>(i)]);
    for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (int i = 0; i < kTiles; ++i) grid->addWidget(m_tiles[static_cast<std::size_t>(i)], i / columns, i % columns);
    m_columns = columns;
}

void SellingPage::setPictureNetwork(QNetworkAccessManager* network) {
    m_pictures->setNetwork(network);
    drawTiles();
}

void SellingPage::showTilePicture(QPushButton* tile, const Json& item) {
    auto* badge = tile->findChild<QLabel*>(QStringLiteral("initials"));
    const QString url = textOf(item, "thumbnail");
    if (m_engine.state().online && !url.isEmpty()) {
        const QPixmap picture = m_pictures->picture(url);
        if (!picture.isNull()) {
            badge->setText(QString());
            badge->setPixmap(picture);
            return;
        }
        m_pictures->fetch(url, devicePixelRatioF());
    }
    badge->setPixmap(QPixmap());
    badge->setText(initialsOf(textOf(item, "title")));
}

// The register is part of the test because the server searches take its id; enter and
// refreshAndAdd read register_->id relying on this.
bool SellingPage::canAskServer() const {
    const EngineState& state = m_engine.state();
    return state.online && state.register_.has_value();
}

void SellingPage::keepScannerFocus() {
    if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (focused == m_search) return;
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
        qobject_cast<QAbstractSpinBox*>(focused)) {
        return;
    }
    m_search->setFocus();
}

void SellingPage::runSearch() {
    const auto catalog = m_engine.state().catalog;
    m_shownCatalog = catalog.get();
    showResults(catalog ? catalog->search(m_search->text()) : std::vector<Json>{});
}

void SellingPage::clearAfterScan() {
    // The field empties at once; the grid's refresh for the empty text (sixty
    // tiles to fill, lay out and paint) waits for the window's repaint, so
    // that the scanned article's line reaches the screen first.
    m_clearingAfterScan = true;
    m_search->clear();
    m_clearingAfterScan = false;
    m_gridAfterPaint = m_gridFills;
    QWidget* top = window();
    top->installEventFilter(this);
    if (QWindow* handle = top->windowHandle()) handle->installEventFilter(this);
    ++m_gridChecksDue;
    QTimer::singleShot(kGridAfterScanLatestMs, this, [this, fills = m_gridFills] {
        QCoreApplication::postEvent(this, new GridAfterScan(fills));
    });
}

bool SellingPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && m_gridAfterPaint) {
        // Posted now, handled once this repaint is over.
        ++m_gridChecksDue;
        QCoreApplication::postEvent(this, new GridAfterScan(*m_gridAfterPaint));
        m_gridAfterPaint.reset();
    }
    return QWidget::eventFilter(watched, event);
}

void SellingPage::customEvent(QEvent* event) {
    if (event->type() == kGridAfterScan) {
        --m_gridChecksDue;
        if (static_cast<GridAfterScan*>(event)->fills == m_gridFills) runSearch();
        return;
    }
    QWidget::customEvent(event);
}

void SellingPage::showResults(std::vector<Json> results) {
    ++m_gridFills;
    m_results = std::move(results);
    if (m_results.size() > static_cast<std::size_t>(kTiles)) m_results.resize(kTiles);
    drawTiles();
}

void SellingPage::drawTiles() {
    m_shownOnline = m_engine.state().online;
    const std::string currency = currencyOf(m_engine.state());
    for (int i = 0; i < kTiles; ++i) {
        QPushButton* tile = m_tiles[static_cast<std::size_t>(i)];
        if (i >= static_cast<int>(m_results.size())) {
            tile->hide();
            continue;
        }
        const Json& item = m_results[static_cast<std::size_t>(i)];
        const QString title = textOf(item, "title");
        const std::optional<double> price = selling::itemPrice(item);
        showTilePicture(tile, item);
        tile->findChild<QLabel*>(QStringLiteral("title"))->setText(title);
        auto* priceLabel = tile->findChild<QLabel*>(QStringLiteral("price"));
        priceLabel->setText(price ? ui::leftToRightRun(selling::formatMoney(*price, currency))
                                  : i18n::t(QStringLiteral("search.no_price")));
        // "No price" reads as the disabled tile it is. Restyled only when
        // that changes, as the stock below.
        const bool priced = price.has_value();
        if (priceLabel->property("priced") != QVariant(priced)) {
            priceLabel->setProperty("priced", priced);
            priceLabel->setStyleSheet(
                priced ? theme::sheet(QStringLiteral(
                             "font-size: @fontControl; font-weight: 800; color: @figure;"))
                       : theme::sheet(QStringLiteral(
                             "font-size: @fontBody; font-weight: 600; color: @faint;")));
        }
        const double stock = numberOf(item, "stock").value_or(0);
        auto* stockLabel = tile->findChild<QLabel*>(QStringLiteral("stock"));
        stockLabel->setText(
            i18n::t(QStringLiteral("search.stock"), {{QStringLiteral("n"), stock}}));
        // A new style sheet restyles the label even when it is the same one:
        // set only when the stock's look changes, the grid is refilled at
        // every key and after every scan.
        const bool none = stock <= 0;
        if (stockLabel->property("none") != QVariant(none)) {
            stockLabel->setProperty("none", none);
            stockLabel->setStyleSheet(
                none ? theme::sheet(QStringLiteral("color: @error; font-weight: 600;"))
                     : theme::sheet(QStringLiteral("color: @hint;")));
        }
        tile->setEnabled(price.has_value());
        tile->setAccessibleName(title);
        tile->show();
    }
}

void SellingPage::add(const Json& item, const std::optional<selling::SerialUnit>& unit) {
    if (m_payOpen || (m_updateFlags && m_updateFlags->updating())) return;
    const selling::AddResult result = selling::addToCart(m_ticket->cart(), item, unit);
    if (result.error) {
        setNotice(i18n::t(QStringLiteral("cart.") + QString::fromStdString(*result.error)));
        return;
    }
    setNotice(QString());
    m_ticket->setCart(result.lines);
    reportSaleOpen();
}

// Handles Enter or a scan. An untracked article found by barcode in the local catalogue is added
// even offline. Otherwise the server is asked: a result that is a unit with a serial number is
// added, a lone untracked article too, and other results go to the grid to be picked. Offline,
// text without such a match stays in the field beside the results already shown.
QCoro::Task<void> SellingPage::enter(QPointer<SellingPage> self, QString typed, int sequence) {
    const Running running(self);
    Engine& engine = self->m_engine;
    const auto catalog = engine.state().catalog;
    const std::optional<Json> local = catalog ? catalog->byBarcode(typed) : std::nullopt;
    const bool untracked = local && !tracked(*local);
    const bool online = self->canAskServer();
    // Cleared before the first wait, so that the next scan starts in an empty field. This also
    // removes the old notice, so a notice set later stays.
    if (untracked || online) self->clearAfterScan();
    if (untracked) {
        co_await refreshAndAdd(self, *local);
        co_return;
    }
    if (!online) {
        if (self->m_results.empty()) {
            self->setNotice(
                i18n::t(QStringLiteral("search.nothing"), {{QStringLiteral("q"), typed}}));
        }
        co_return;
    }
    Json found;
    std::exception_ptr failure;
    try {
        const std::string registerId = engine.state().register_->id;
        found = co_await engine.track(
            engine.api().search(registerId, typed.toStdString(), kServerResults));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // An older search may still add its article, but not show its error or its list. If scan 4 is
    // answered after scan 5 has begun, the article it found goes in, while a failure or a list to
    // pick from is dropped.
    const bool latest = sequence == self->m_sequence;
    if (failure) {
        if (!latest) co_return;
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkError&) {
            self->setNotice(
                i18n::t(QStringLiteral("search.nothing"), {{QStringLiteral("q"), typed}}));
        } catch (...) {
            self->setNotice(i18n::errorText(failure));
        }
        co_return;
    }
    std::vector<Json> results;
    if (found.is_array()) {
        for (const Json& item : found) {
            if (item.is_object()) results.push_back(item);
        }
    }
    // The scanned text was an IMEI or a serial number: that unit goes in.
    for (const Json& item : results) {
        if (auto unit = selling::serialOf(item)) {
            self->add(item, unit);
            co_return;
        }
    }
    // A tracked article goes to the grid instead, where a tap leads touch to the serial dialog.
    if (results.size() == 1 && !tracked(results.front())) {
        self->add(results.front(), std::nullopt);
        co_return;
    }
    if (!latest) co_return;
    if (results.empty()) {
        self->setNotice(i18n::t(QStringLiteral("search.nothing"), {{QStringLiteral("q"), typed}}));
    } else {
        self->showResults(std::move(results));
    }
}

QCoro::Task<void> SellingPage::touch(QPointer<SellingPage> self, Json item,
                                     QPointer<QPushButton> tile) {
    const Running running(self);
    // Results from the server can already be a unit; tested first, so that it goes in without the
    // serial dialog even when its article is tracked.
    if (auto unit = selling::serialOf(item)) {
        self->add(item, unit);
        co_return;
    }
    if (tracked(item)) {
        if (self->canAskServer()) {
            self->openSerialDialog(item);
        } else {
            self->setNotice(i18n::t(QStringLiteral("cart.tracked_offline")));
        }
        co_return;
    }
    co_await refreshAndAdd(self, item, tile);
}

// Looks for the server's copy of the article and adds it, or the local one if the server is not
// asked, does not answer or has no match. An error other than NetworkError adds nothing and shows
// its text instead.
QCoro::Task<void> SellingPage::refreshAndAdd(QPointer<SellingPage> self, Json item,
                                             QPointer<QPushButton> tile) {
    Engine& engine = self->m_engine;
    Json chosen = item;
    if (self->canAskServer()) {
        // Lives to the end of this block, so the mark covers the wait and is gone before the
        // article is added. enter passes no tile.
        const TileAtWork working(tile);
        // The server's copy carries today's price.
        QString key = textOf(item, "ean");
        // The search text is the first non-empty one of ean, sku and title. A sku or title can
        // bring several articles, so the match below goes by inventory_item_id; copies that are a
        // single unit are passed over.
        if (key.isEmpty()) key = textOf(item, "sku");
        if (key.isEmpty()) key = textOf(item, "title");
        const std::string id = item.value("inventory_item_id", std::string());
        try {
            const std::string registerId = engine.state().register_->id;
            Json found = co_await api::searchCatalog(engine.api(), registerId, key.toStdString(),
                                                     kServerResults, kRefreshDeadlineMs);
            if (found.is_array()) {
                for (const Json& candidate : found) {
                    if (candidate.is_object() &&
                        candidate.value("inventory_item_id", std::string()) == id &&
                        !selling::serialOf(candidate)) {
                        chosen = candidate;
                        break;
                    }
                }
            }
        } catch (const NetworkError&) {
            // The local article as it is.
        } catch (...) {
            if (self) self->setNotice(i18n::errorText(std::current_exception()));
            co_return;
        }
        if (!self) co_return;
    }
    self->add(chosen, std::nullopt);
}

void SellingPage::openSerialDialog(const Json& item) {
    auto* dialog = new SerialDialog(textOf(item, "title"), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SerialDialog::submitted, this, [this, item, dialog](const QString& serial) {
        startDetached(findUnit(QPointer<SellingPage>(this), item, serial,
                               QPointer<SerialDialog>(dialog)),
                      "SellingPage::findUnit");
    });
    dialog->open();
}

QCoro::Task<void> SellingPage::findUnit(QPointer<SellingPage> self, Json item, QString serial,
                                        QPointer<SerialDialog> dialog) {
    const Running running(self);
    Engine& engine = self->m_engine;
    QString failure;
    std::optional<Json> unit;
    try {
        const std::string registerId = engine.state().register_ ? engine.state().register_->id : "";
        Json found = co_await engine.track(
            engine.api().search(registerId, serial.toStdString(), kSerialResults));
        const std::string id = item.value("inventory_item_id", std::string());
        if (found.is_array()) {
            for (const Json& candidate : found) {
                if (candidate.is_object() &&
                    candidate.value("inventory_item_id", std::string()) == id &&
                    selling::serialOf(candidate)) {
                    unit = candidate;
                    break;
                }
            }
        }
        if (!unit) failure = i18n::t(QStringLiteral("serial.not_found"));
    } catch (...) {
        failure = i18n::errorText(std::current_exception());
    }
    if (!self || !dialog) co_return;
    if (unit) {
        self->add(*unit, selling::serialOf(*unit));
        dialog->accept();
        co_return;
    }
    dialog->showFailure(failure);
}

void SellingPage::retranslate() {
    m_search->setPlaceholderText(i18n::t(QStringLiteral("search.placeholder")));
    drawTiles();
}

void SellingPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void SellingPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised; the dialogs
    // are left alone then.
    if (event->spontaneous()) return;
    // Another view of the till is shown: the dialogs wait, as they were.
    if (m_payDialog) m_payDialog->hide();
    if (m_doneView) m_doneView->hide();
}

void SellingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        if (m_payDialog && m_payDialog->isHidden()) m_payDialog->open();
        if (m_doneView && m_doneView->isHidden()) m_doneView->open();
    }
    // Runs from the event loop once this event has been handled; with m_search as its context it
    // is dropped if the field is gone.
    QTimer::singleShot(0, m_search, [field = QPointer<QLineEdit>(m_search)] {
        if (field) field->setFocus();
    });
}
