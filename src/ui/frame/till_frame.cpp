/*
 * Builds the till's main screen: a rail of view buttons at the left and, beside it, the banners
 * above a stack holding one page per view. Engine::changed drives it: onEngineChanged() compares
 * connection, person and token with the last run, drops what no longer holds, starts new reads and
 * redraws through refreshRail() and retranslate(). Reach is decided from the shared m_context,
 * while m_buttons, m_pages and m_counts are keyed by view name. Network work runs in static
 * coroutines holding a QPointer, and the ones that write an answer back first check that the frame
 * and the person asked for are still there.
 */
#include "ui/frame/till_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/app_log.h"
#include "backoffice/messages/inbox.h"
#include "backoffice/orders/order_watcher.h"
#include "backoffice/orders/orders.h"
#include "engine/auto_lock.h"
#include "engine/backoffice_link.h"
#include "engine/engine.h"
#include "operators/access.h"
#include "i18n/i18n.h"
#include "outbox/outbox.h"
#include "ui/frame/rail_scroll.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/icons.h"
#include "ui/kit/language.h"
#include "ui/backoffice/home/home_view.h"
#include "ui/backoffice/messages/messages_view.h"
#include "ui/backoffice/orders/order_chime.h"
#include "ui/backoffice/orders/orders_view.h"
#include "ui/backoffice/accounting/accounting_view.h"
#include "ui/backoffice/reports/reports_view.h"
#include "ui/backoffice/wallet/wallet_view.h"
#include "ui/backoffice/team/team_view.h"
#include "ui/backoffice/treasury/treasury_view.h"
#include "ui/backoffice/customers/customers_view.h"
#include "ui/backoffice/products/products_view.h"
#include "ui/backoffice/documents/documents_view.h"
#include "ui/backoffice/purchases/purchases_view.h"
#include "ui/kit/theme.h"
#include "ui/pickup/pickup_desk.h"

namespace {

// In milliseconds, as QTimer takes it: 120000 / 1000 / 60 = 2 minutes.
constexpr int kPickupWatchMs = 120000;
constexpr int kLogoFrom = 700;  // window height from which the rail shows the logo

// The symbol of each rail button.
QString symbolFor(const QString& name) {
    // Keyed by the names in allViews() plus the rail's fixed buttons. A view added there without
    // an entry here gets a button with no icon.
    static const std::map<QString, QString> kSymbols = {
        {"inicio", "go-home"},
        {"vender", "view-app-grid"},
        {"pedidos", "package-x-generic"},
        {"punto", "find-location"},
        {"mensajes", "mail-unread"},
        {"cartera", "user-bookmarks"},
        {"facturas", "x-office-document"},
        {"presupuestos", "document-edit"},
        {"productos", "view-grid"},
        {"clientes", "system-users"},
        {"equipo", "network-workgroup"},
        {"compras", "emblem-documents"},
        {"tesoreria", "network-transmit-receive"},
        {"informes", "x-office-spreadsheet"},
        {"contabilidad", "x-office-address-book"},
        {"panel", "web-browser"},
        {"register", "accessories-calculator"},
        {"pending", "mail-send-receive"},
        {"settings", "preferences-system"},
    };
    // An unknown name gives an empty string, which addRailButton() takes as "set no icon".
    const auto found = kSymbols.find(name);
    return found == kSymbols.end() ? QString() : found->second;
}

// The web panel section a back-office view opens; the till's own otherwise.
QString panelSection(const QString& view) {
    static const std::map<QString, QString> kSections = {{"productos", "products"},
                                                         {"equipo", "equipo"},
                                                         {"tesoreria", "bank"},
                                                         {"informes", "informes"},
                                                         {"contabilidad", "libro-contable"},
                                                         {"compras", "purchases/suppliers"}};
    // A name outside the table falls back to "pos", the same section the rail's own panel button
    // asks for.
    const auto found = kSections.find(view);
    return found == kSections.end() ? QStringLiteral("pos") : found->second;
}

// Rule order matters: hover, checked and disabled weigh the same, so the later one wins and the
// current view keeps its accent colour under the mouse. The size limits apply to each tool button
// in the rail, so the more specific railMore rule has to lift them again for the button of that
// name.
QString railStyle() {
    return theme::sheet(QStringLiteral(
        "#rail { background: @rail; }"
        "#rail QToolButton { border: none; border-radius: @radiusL; padding: 0; margin: 0;"
        " min-width: @railButton; max-width: @railButton; min-height: @railButton;"
        " max-height: @railButton; color: @railIcon; font-weight: 600; font-size: @fontLead; }"
        "#rail QToolButton:hover { background: @railHover; }"
        "#rail QToolButton:checked { background: @accent; color: @onAccent; }"
        "#rail QToolButton:disabled { color: @railDisabled; }"
        "#railBadge { background: @danger; color: @onAccent; border-radius: @radiusBadge;"
        " font-size: @fontBadge; font-weight: 700; padding: 0 @space5; min-height: @badgeHeight; }"
        "#railSeparator { background: @railSeparator; }"
        "#rail QToolButton#railMore { min-height: 0; max-height: 16777215px; min-width: 0;"
        " max-width: 16777215px; border-radius: 0; background: transparent; }"));
}

// Searches by object name because the person button holds a second label, the connection dot.
// addRailButton() gives each button its badge, so a button made there has one to find.
QLabel* badgeOf(QToolButton* button) {
    return button->findChild<QLabel*>("railBadge");
}

}  // namespace

// The order of the steps counts. m_link, the order watcher and the unread counter come before
// build(), because the pages are given them; the pickup desk, the buttons and the pages exist only
// after build(), so the desk's signal and the first onEngineChanged() come later.
TillFrame::TillFrame(Engine& engine, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(std::make_unique<EngineLink>(engine)) {
    setObjectName(QStringLiteral("tillFrame"));
    m_orderWatcher = new orders::OrderWatcher(
        *m_link, [this] { playOrderChime(this); }, this);
    // The badge shows the orders that attentionCount() picks out, not the length of the list.
    connect(m_orderWatcher, &orders::OrderWatcher::changed, this, [this] {
        setCount(QStringLiteral("pedidos"), orders::attentionCount(m_orderWatcher->orders()));
    });
    m_unread = new messages::UnreadCounter(*m_link, this);
    connect(m_unread, &messages::UnreadCounter::changed, this, [this](long long count) {
        // The home page is made later, in build(), so the pointer is tested before use.
        if (m_home) m_home->setUnread(count);
        setCount(QStringLiteral("mensajes"), count);
    });
    build();
    connect(&m_engine, &Engine::changed, this, &TillFrame::onEngineChanged);

    // The automatic lock: from the next turn of the event loop (the router is
    // still placing this frame), then every 30 seconds while it is shown.
    QTimer::singleShot(0, this, [this] { new AutoLock(m_engine.operators(), this); });

    // The pickup point's status: read while online every 2 minutes and after
    // every action of the desk.
    m_pickupTimer = new QTimer(this);
    m_pickupTimer->setInterval(kPickupWatchMs);
    // The timer keeps running offline and a tick then does nothing. m_rightsFor is read at the
    // tick, not when the timer is set up, so the question goes out for whoever is at the till at
    // that moment.
    connect(m_pickupTimer, &QTimer::timeout, this, [this] {
        if (m_engine.state().online)
            startDetached(readPickup(QPointer<TillFrame>(this), m_rightsFor),
                          "TillFrame::readPickup");
    });
    m_pickupTimer->start();
    // m_pickup was set by build() when it made the "punto" page, so this line cannot move above
    // that call.
    connect(m_pickup, &PickupDesk::statusChanged, this, [this] {
        if (m_engine.state().online)
            startDetached(readPickup(QPointer<TillFrame>(this), m_rightsFor),
                          "TillFrame::readPickup");
    });

    m_wasOnline = false;  // so that a till already online reads at once
    // Run once by hand, since the state was already there before the signal was connected. With
    // m_wasOnline false, an online till takes the same path as a regained connection: it asks for
    // the rights, the pickup status and a session refresh.
    onEngineChanged();
    // A sale left pending after all its reads is settled when this screen
    // appears online too, not only when the connection comes back: until
    // then no new charge may start.
    if (m_engine.state().online && !m_engine.state().pending.is_null())
        startDetached(settlePending(QPointer<TillFrame>(this)), "TillFrame::settlePending");
    retranslate();
}

TillFrame::~TillFrame() = default;

// Lays out the rail first and the main area second. Each view gets its button and its page here,
// once, so changing view later only switches the stack and what a page holds survives. Texts are
// left empty for retranslate(), and visibility is left to refreshRail().
void TillFrame::build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* railHost = new QWidget(this);
    railHost->setObjectName(QStringLiteral("rail"));
    railHost->setAttribute(Qt::WA_StyledBackground);
    railHost->setFixedWidth(theme::kRailWidth);
    railHost->setStyleSheet(railStyle());
    auto* rail = new QVBoxLayout(railHost);
    rail->setContentsMargins(theme::kSpace8, theme::kSpace10, theme::kSpace8, theme::kSpace10);
    rail->setSpacing(theme::kSpace6);

    auto* logo = new QLabel(railHost);
    logo->setPixmap(QIcon(QStringLiteral(":/icons/quelvo-zereraz.svg")).pixmap(44, 44));
    logo->setAlignment(Qt::AlignCenter);
    logo->setObjectName(QStringLiteral("railLogo"));
    rail->addWidget(logo);
    rail->addSpacing(theme::kSpace6);

    // The view buttons scroll when they do not all fit (an owner sees every
    // back-office view); the till's own buttons below always stay in sight.
    auto* viewScroll = new RailScroll(theme::kRailButton + theme::kSpace6, railHost);
    viewScroll->setObjectName(QStringLiteral("railViews"));
    viewScroll->setStyleSheet(
        QStringLiteral("QScrollArea, #railViewList { background: transparent; }"));
    auto* viewList = new QWidget(viewScroll);
    viewList->setObjectName(QStringLiteral("railViewList"));
    auto* views = new QVBoxLayout(viewList);
    views->setContentsMargins(0, 0, 0, 0);
    views->setSpacing(theme::kSpace6);
    // The rail follows the order of allViews(). The separator goes in just before "facturas", so
    // that name has to stay in the list: refreshRail() uses m_rightsSeparator without testing it.
    for (std::string_view view : allViews()) {
        const QString name = QString::fromLatin1(view.data(), static_cast<int>(view.size()));
        if (name == QLatin1String("facturas")) {
            m_rightsSeparator = new QWidget(viewList);
            m_rightsSeparator->setObjectName(QStringLiteral("railSeparator"));
            m_rightsSeparator->setAttribute(Qt::WA_StyledBackground);
            m_rightsSeparator->setFixedHeight(theme::kHairline);
            views->addWidget(m_rightsSeparator);
        }
        QToolButton* button = addRailButton(views, name, symbolFor(name));
        button->setCheckable(true);
        // A click toggles a checkable button before this runs. When showView() refuses the view it
        // returns without touching the buttons, so the next line takes the check mark off again.
        connect(button, &QToolButton::clicked, this, [this, name] {
            showView(name);
            m_buttons[name]->setChecked(m_view == name);
        });
    }
    views->addStretch(1);
    viewScroll->setWidget(viewList);
    rail->addWidget(viewScroll, 1);
    rail->addSpacing(theme::kSpace6);
    connect(addRailButton(rail, QStringLiteral("panel"), symbolFor("panel")), &QToolButton::clicked,
            this, [this] { emit panelRequested(QStringLiteral("pos")); });
    // These buttons open overlays, not views. They are not checkable, which is how showView() and
    // refreshRail() leave them out when marking the current view. "register" is sent out as
    // "session"; the other two names are sent as they are.
    for (const char* overlay : {"register", "pending", "settings"}) {
        const QString name = QString::fromLatin1(overlay);
        const QString wanted = name == QLatin1String("register") ? QStringLiteral("session") : name;
        connect(addRailButton(rail, name, symbolFor(name)), &QToolButton::clicked, this,
                [this, wanted] { emit overlayRequested(wanted); });
    }
    // Has no symbol, so Qt draws the button's text in spite of the icon-only style; refreshRail()
    // puts the person's initials there. A click locks the till.
    QToolButton* person = addRailButton(rail, QStringLiteral("person"), QString());
    auto* dot = new QLabel(person);
    dot->setObjectName(QStringLiteral("connectionDot"));
    dot->setFixedSize(2 * theme::kRadiusDot, 2 * theme::kRadiusDot);
    // Placed by hand, not by a layout, near the top right corner of the button. refreshRail()
    // finds it by its object name to colour it.
    dot->move(theme::kRailButton - 16, 4);
    connect(person, &QToolButton::clicked, this,
            [this] { startDetached(lockNow(QPointer<TillFrame>(this)), "TillFrame::lockNow"); });
    outer->addWidget(railHost);

    // The main area: banners, then the current view.
    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Shown by onEngineChanged() while the engine holds a pending sale. Its link only asks for the
    // "pending" overlay; the settling itself runs elsewhere.
    m_pendingBanner = new QWidget(main);
    m_pendingBanner->setObjectName(QStringLiteral("pendingBanner"));
    m_pendingBanner->setAttribute(Qt::WA_StyledBackground);
    m_pendingBanner->setStyleSheet(theme::sheet(QStringLiteral(
        "#pendingBanner { background: @pendingBg; border-bottom: @hairline solid @warning; }"
        "#pendingBanner QLabel { color: @warningInk; }"
        "#pendingBanner QPushButton { color: @pending; font-weight: 600; border: none;"
        " text-decoration: underline; background: transparent; }")));
    auto* bannerRow = new QHBoxLayout(m_pendingBanner);
    bannerRow->setContentsMargins(theme::kSpace20, theme::kSpace8, theme::kSpace20, theme::kSpace8);
    auto* warning = new QLabel(m_pendingBanner);
    warning->setPixmap(icons::pixmap(QStringLiteral("dialog-warning"), theme::kBannerSymbol,
                                     theme::color(QStringLiteral("warningIcon"))));
    bannerRow->addWidget(warning);
    m_pendingText = new QLabel(m_pendingBanner);
    m_pendingText->setWordWrap(true);
    bannerRow->addWidget(m_pendingText, 1);
    auto* see = new QPushButton(m_pendingBanner);
    see->setCursor(Qt::PointingHandCursor);
    m_pendingSee = see;
    connect(see, &QPushButton::clicked, this,
            [this] { emit overlayRequested(QStringLiteral("pending")); });
    bannerRow->addWidget(see);
    column->addWidget(m_pendingBanner);

    // Starts empty and without margins, so it asks for no height between the pending banner and
    // the views until something is put into its layout.
    m_updateSlot = new QWidget(main);
    m_updateSlot->setObjectName(QStringLiteral("updateBannerSlot"));
    auto* updateLayout = new QVBoxLayout(m_updateSlot);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_updateSlot);

    m_views = new QStackedWidget(main);
    // Second pass over the same list, so each button has a page under the same name. showView()
    // and retranslate() look pages up with operator[], which would insert a null page for a name
    // missing here.
    for (std::string_view view : allViews()) {
        const QString name = QString::fromLatin1(view.data(), static_cast<int>(view.size()));
        QWidget* page = makeViewPage(name);
        m_pages[name] = page;
        m_views->addWidget(page);
    }
    column->addWidget(m_views, 1);
    outer->addWidget(main, 1);
    // The starting value of m_view has to be one of allViews(), or the lookup gives a null page.
    m_views->setCurrentWidget(m_pages[m_view]);
}

// Makes one rail button with its hidden badge and records it in m_buttons. The name serves as the
// key for counts, texts and visibility, so a second button with the same name would replace the
// first in the map.
QToolButton* TillFrame::addRailButton(QVBoxLayout* rail, const QString& name,
                                      const QString& symbol) {
    // The parent is the widget the layout belongs to: the scrolled list for the views, the rail
    // itself for the fixed buttons.
    auto* button = new QToolButton(rail->parentWidget());
    button->setObjectName(QStringLiteral("rail_") + name);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCursor(Qt::PointingHandCursor);
    if (!symbol.isEmpty()) {
        button->setIcon(icons::icon(symbol, theme::kRailSymbol, QColor(theme::kRailIcon),
                                    QColor(theme::kRailCurrentIcon)));
        button->setIconSize(QSize(theme::kRailSymbol, theme::kRailSymbol));
    }
    // A child of the button but in no layout, so it can lie over the icon; refreshRail() sizes and
    // places it whenever it has text.
    auto* badge = new QLabel(button);
    badge->setObjectName(QStringLiteral("railBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->hide();
    ui::keepLeftToRight(badge);
    rail->addWidget(button, 0, Qt::AlignHCenter);
    m_buttons[name] = button;
    return button;
}

// Makes the page of one view. Pages that need rights or the product level later are kept in
// members for updateBackOffice(); the wallet and reports pages are not, as nothing is handed to
// them afterwards. A name with no branch of its own gets a plain page with a title and a link to
// the web panel.
QWidget* TillFrame::makeViewPage(const QString& view) {
    if (view == QLatin1String("pedidos")) {
        m_orders = new OrdersView(m_engine, *m_orderWatcher, this);
        return m_orders;
    }
    if (view == QLatin1String("mensajes")) {
        m_messages = new MessagesView(m_engine, *m_link, this);
        // Reading a message changes the unread total, so the counter asks again and its signal
        // brings the badge and the home page up to date.
        connect(m_messages, &MessagesView::markedRead, m_unread, &messages::UnreadCounter::refresh);
        return m_messages;
    }
    if (view == QLatin1String("cartera")) {
        auto* wallet = new WalletView(m_engine, *m_link, this);
        connect(wallet, &WalletView::panelRequested, this, &TillFrame::panelRequested);
        return wallet;
    }
    if (view == QLatin1String("equipo")) {
        m_team = new TeamView(m_engine, *m_link, this);
        // The rights are still the context's starting value when build() runs. updateBackOffice()
        // hands over the current ones at each refresh of the rail.
        m_team->setRights(m_context.rights);
        connect(m_team, &TeamView::panelRequested, this, &TillFrame::panelRequested);
        return m_team;
    }
    if (view == QLatin1String("tesoreria")) {
        m_treasury = new TreasuryView(m_engine, *m_link, this);
        m_treasury->setRights(m_context.rights);
        connect(m_treasury, &TreasuryView::panelRequested, this, &TillFrame::panelRequested);
        return m_treasury;
    }
    if (view == QLatin1String("clientes")) {
        m_customers = new CustomersView(m_engine, *m_link, this);
        m_customers->setRights(m_context.rights);
        connect(m_customers, &CustomersView::panelRequested, this, &TillFrame::panelRequested);
        return m_customers;
    }
    if (view == QLatin1String("productos")) {
        m_products = new ProductsView(m_engine, this);
        m_products->setLevel(m_context.productsLevel);
        connect(m_products, &ProductsView::panelRequested, this, &TillFrame::panelRequested);
        return m_products;
    }
    if (view == QLatin1String("facturas") || view == QLatin1String("presupuestos")) {
        auto* documents = new DocumentsView(m_engine, *m_link, view, this);
        documents->setRights(m_context.rights);
        // Two views share this class, told apart by the name passed in, so they are kept in a list
        // and not in a single pointer.
        m_documents.push_back(documents);
        connect(documents, &DocumentsView::panelRequested, this, &TillFrame::panelRequested);
        return documents;
    }
    if (view == QLatin1String("inicio")) {
        m_home = new HomeView(m_engine, *m_orderWatcher, *m_link, this);
        connect(m_home, &HomeView::viewRequested, this, [this](const QString& wanted) { showView(wanted); });
        return m_home;
    }
    if (view == QLatin1String("informes")) {
        auto* reportsView = new ReportsView(m_engine, *m_link, this);
        connect(reportsView, &ReportsView::panelRequested, this, &TillFrame::panelRequested);
        return reportsView;
    }
    if (view == QLatin1String("contabilidad")) {
        m_accounting = new AccountingView(m_engine, *m_link, this);
        m_accounting->setRights(m_context.rights);
        connect(m_accounting, &AccountingView::panelRequested, this, &TillFrame::panelRequested);
        return m_accounting;
    }
    if (view == QLatin1String("compras")) {
        m_purchases = new PurchasesView(m_engine, *m_link, this);
        m_purchases->setRights(m_context.rights);
        connect(m_purchases, &PurchasesView::panelRequested, this, &TillFrame::panelRequested);
        return m_purchases;
    }
    if (view == QLatin1String("punto")) {
        m_pickup = new PickupDesk(m_engine, this);
        // Named like the plain pages below, "view_" and the view's name.
        m_pickup->setObjectName(QStringLiteral("view_punto"));
        return m_pickup;
    }
    // Shared start of the selling page and the plain page. The title is found again by its name,
    // "viewTitle", when retranslate() fills it in.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("view_") + view);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(theme::kSpace28, theme::kSpace20, theme::kSpace28, theme::kSpace20);
    layout->setSpacing(theme::kSpace14);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(theme::kSpace14);
    auto* title = new QLabel(page);
    title->setObjectName(QStringLiteral("viewTitle"));
    title->setStyleSheet(theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 700;")));
    heading->addWidget(title);

    if (view == QLatin1String("vender")) {
        m_sellingTitle = title;
        m_registerName = new QLabel(page);
        m_registerName->setStyleSheet(
            theme::sheet(QStringLiteral("color: @quiet; font-size: @fontControl;")));
        heading->addWidget(m_registerName);
        m_onlinePill = new QLabel(page);
        m_onlinePill->setObjectName(QStringLiteral("onlinePill"));
        heading->addWidget(m_onlinePill);
        heading->addStretch(1);
        layout->addLayout(heading);
        // Position 0 is the selling page and position 1 the closed till. Two empty widgets hold
        // these places so that the setCurrentIndex() in onEngineChanged() already has both to
        // choose from while the constructor runs.
        m_sellingStack = new QStackedWidget(page);
        layout->addWidget(m_sellingStack, 1);
        // Empty until the application gives the real pages.
        m_sellingStack->addWidget(new QWidget(m_sellingStack));
        m_sellingStack->addWidget(new QWidget(m_sellingStack));
        return page;
    }
    heading->addStretch(1);
    layout->addLayout(heading);
    auto* link = new QPushButton(page);
    link->setObjectName(QStringLiteral("panelLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setIcon(icons::icon(QStringLiteral("web-browser"), theme::kLinkSymbol,
                              theme::color(QStringLiteral("accentStrong")),
                              theme::color(QStringLiteral("accentStrong"))));
    link->setStyleSheet(
        theme::sheet(QStringLiteral("QPushButton { color: @accentStrong; font-weight: 600; }")));
    // Worked out once and captured by value, because the click comes long after this call has
    // ended.
    const QString section = panelSection(view);
    connect(link, &QPushButton::clicked, this, [this, section] { emit panelRequested(section); });
    layout->addWidget(link, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

// Swaps the contents of the selling stack for the two given pages, which the stack then owns.
// Names the caller has set are kept; a page without one gets a default.
void TillFrame::setSellingPages(QWidget* selling, QWidget* closedTill) {
    // removeWidget() only takes a page out of the stack and does not delete it, hence the
    // deleteLater(). Deleting on a later turn of the event loop lets a page finish any event it is
    // still handling.
    while (m_sellingStack->count() > 0) {
        QWidget* old = m_sellingStack->widget(0);
        m_sellingStack->removeWidget(old);
        old->deleteLater();
    }
    selling->setObjectName(selling->objectName().isEmpty() ? QStringLiteral("sellingPage")
                                                           : selling->objectName());
    closedTill->setObjectName(closedTill->objectName().isEmpty() ? QStringLiteral("closedTill")
                                                                 : closedTill->objectName());
    // The order fixes the indexes: selling is 0 and the closed till is 1, as onEngineChanged()
    // expects.
    m_sellingStack->addWidget(selling);
    m_sellingStack->addWidget(closedTill);
    // Picks the right page for the present session. While the till stays online with the same
    // person and token, this extra run starts no new reads.
    onEngineChanged();
}

// Switches to a view and returns true, or returns false and changes nothing when the name is
// unknown or m_context does not allow it. The name is checked first because m_pages[] would
// otherwise create an empty entry.
bool TillFrame::showView(const QString& view) {
    const std::string name = view.toStdString();
    const auto& views = allViews();
    if (std::find(views.begin(), views.end(), name) == views.end()) return false;
    if (!viewAllowed(name, m_context)) return false;
    // Asking for the view already in front is not logged as a new screen, but the check marks
    // below are still set again.
    if (m_view != view) app_log::screen(name);
    m_view = view;
    m_views->setCurrentWidget(m_pages[m_view]);
    for (auto& [key, button] : m_buttons) {
        if (button->isCheckable()) button->setChecked(key == m_view);
    }
    return true;
}

// Separates "known and not shown" from "not known yet", the state clearPickup() goes back to. The
// rail is redrawn because the context decides which views it shows.
void TillFrame::setPickupStatus(bool shown) {
    m_context.pickupKnown = true;
    m_context.pickupShown = shown;
    refreshRail();
}

// Stores the count even when it is 0; badgeText() decides what that looks like. The whole rail is
// refreshed, not one badge.
void TillFrame::setCount(const QString& view, long long count) {
    m_counts[view] = count;
    refreshRail();
}

// Runs on each engine change, most of which touch neither connection nor person. Comparing with
// the remembered values keeps such a change from asking the server again. The order is: compare,
// remember, reset, ask, then redraw from the finished context.
void TillFrame::onEngineChanged() {
    const EngineState& state = m_engine.state();
    m_context.online = state.online;

    // The rights of the person at the till hold only for the sign-in and the
    // connection they were read with: offline nothing is granted, and a new
    // person, a new token or the connection coming back asks for them again.
    const std::string memberId = state.operator_ ? state.operator_->member_id : std::string();
    const std::optional<std::string> token =
        state.operator_ ? state.operator_->token : std::optional<std::string>();
    // True for one run only. With m_wasOnline false and the engine online it holds; the assignment
    // further down then makes the next run see no change.
    const bool cameBack = state.online && !m_wasOnline;
    const bool personChanged = memberId != m_rightsFor;
    // A new token for the same person asks for the rights again but leaves the pickup status
    // alone, which depends on the person and the connection.
    const bool signInChanged = personChanged || token != m_rightsToken;
    m_rightsFor = memberId;
    m_rightsToken = token;
    if (!state.online || cameBack || signInChanged) {
        // Resetting and counting up go together. If question 4 is still out when the person
        // changes, m_rightsAsk becomes 5 and loadRights() drops the answer to 4, so one person's
        // rights cannot land on the next.
        m_context.rights = OperatorRights();
        ++m_rightsAsk;  // whatever answer is still on its way no longer counts
    }
    if (!state.online || personChanged) clearPickup();
    if (state.online && (cameBack || personChanged)) {
        startDetached(readPickup(QPointer<TillFrame>(this), memberId), "TillFrame::readPickup");
    }
    // Both cases here are also cases of the reset above, so the number passed is a fresh one and
    // the rights start empty until the answer comes.
    if (state.online && (cameBack || signInChanged)) {
        startDetached(loadRights(QPointer<TillFrame>(this), m_rightsAsk), "TillFrame::loadRights");
    }
    if (cameBack) startDetached(reconnected(QPointer<TillFrame>(this)), "TillFrame::reconnected");
    // Has to come after the last use of cameBack's comparison and on every run, or a lost
    // connection would not be noticed as regained later.
    m_wasOnline = state.online;
    // Worked out after the rights may have been emptied, so the level is derived from the rights
    // that now hold. loadRights() does it again when the answer arrives.
    m_context.productsLevel = m_productsMemory.levelFor(memberId, m_context.rights);

    m_pendingBanner->setVisible(!state.pending.is_null());
    // Without an open session the closed till (1) is in front, otherwise the selling page (0).
    m_sellingStack->setCurrentIndex(state.session.is_null() ? 1 : 0);
    refreshRail();
    retranslate();
}

// Redraws the rail from m_context, m_counts and the engine's state, and passes the rights on to
// the pages. It reads those values and asks the server for none of them itself, so whoever changes
// one calls this afterwards.
void TillFrame::refreshRail() {
    const EngineState& state = m_engine.state();
    const auto shown = railViews(m_context);
    for (std::string_view view : allViews()) {
        const QString name = QString::fromLatin1(view.data(), static_cast<int>(view.size()));
        // Only view buttons are hidden by rights; the fixed buttons at the foot of the rail stay
        // visible for everyone.
        m_buttons[name]->setVisible(std::find(shown.begin(), shown.end(), view) != shown.end());
    }
    m_rightsSeparator->setVisible(railHasSeparator(m_context));
    m_buttons[QStringLiteral("panel")]->setEnabled(state.online);

    // Takes the text from the outbox for "pending" and from m_counts for the others. A button
    // without a count gets an empty text, which hides its badge, so erasing an entry is enough to
    // clear one.
    for (auto& [name, button] : m_buttons) {
        QLabel* badge = badgeOf(button);
        const auto count = m_counts.find(name);
        // The sending button fails only for an event the server refused; a
        // refusal of the whole request is shown in the queue view alone.
        const QString text =
            name == QLatin1String("pending") ? outbox::syncBadgeText(state.sync, state.unsent)
            : count == m_counts.end()        ? QString()
                                             : QString::fromStdString(badgeText(count->second));
        badge->setText(text);
        badge->setVisible(!text.isEmpty());
        if (!text.isEmpty()) {
            // The size has to follow the new text before the width is used. The badge is set flush
            // right: on a button 48 wide, a badge 20 wide goes to x = 28 and grows to the left
            // with longer numbers.
            badge->adjustSize();
            badge->move(theme::kRailButton - badge->width(), 0);
            badge->raise();
        }
    }

    QToolButton* person = m_buttons[QStringLiteral("person")];
    // With nobody signed in the initials are worked out from an empty name.
    person->setText(QString::fromStdString(
        personInitials(state.operator_ ? state.operator_->name : std::string())));
    if (auto* dot = person->findChild<QLabel*>(QStringLiteral("connectionDot"))) {
        dot->setStyleSheet(
            state.online
                ? theme::sheet(QStringLiteral("background: @online; border-radius: @radiusDot;"))
                : theme::sheet(QStringLiteral("background: @offline; border-radius: @radiusDot;")));
    }

    // Comes before the check of the current view, so the pages already hold the new rights when
    // one of them is brought to the front.
    updateBackOffice();
    // A view the person may no longer reach gives way to the home view.
    if (!viewAllowed(m_view.toStdString(), m_context)) showView(QStringLiteral("inicio"));
    // showView() marks the buttons only when it runs and succeeds, so the marks are set here for
    // the usual case where the view stays.
    for (auto& [key, button] : m_buttons) {
        if (button->isCheckable()) button->setChecked(key == m_view);
    }
}

// Sets the texts of the frame in the current language. Several depend on the engine's state too,
// such as the connection, the register's name and the unsent count, so it runs after each engine
// change as well as on a change of language.
void TillFrame::retranslate() {
    const EngineState& state = m_engine.state();
    const QString storeName = state.auth && state.auth->seller_name
                                  ? QString::fromStdString(*state.auth->seller_name)
                                  : QStringLiteral("Quelvo");
    if (auto* logo = findChild<QLabel*>(QStringLiteral("railLogo"))) logo->setToolTip(storeName);
    for (std::string_view view : allViews()) {
        const QString name = QString::fromLatin1(view.data(), static_cast<int>(view.size()));
        const QString label = i18n::t(QStringLiteral("nav.") + name);
        m_buttons[name]->setToolTip(label);
        m_buttons[name]->setAccessibleName(label);
        // Looks for the named children and skips pages that have none, as a page of its own class
        // may set its own texts.
        if (auto* title = m_pages[name]->findChild<QLabel*>(QStringLiteral("viewTitle"))) {
            title->setText(label);
        }
        if (auto* link = m_pages[name]->findChild<QPushButton*>(QStringLiteral("panelLink"))) {
            link->setText(i18n::t(state.online ? "top.panel_hint" : "top.panel_offline"));
            link->setEnabled(state.online);
        }
    }
    const auto label = [this](const char* name, const QString& text) {
        m_buttons[QString::fromLatin1(name)]->setToolTip(text);
        m_buttons[QString::fromLatin1(name)]->setAccessibleName(text);
    };
    label("panel", i18n::t(state.online ? "top.panel_hint" : "top.panel_offline"));
    label("register", i18n::t("top.register"));
    // The only label here built from the sending state, so that its tooltip tells the same story
    // as its badge.
    label("pending", outbox::syncButtonText(state.sync, state.unsent));
    label("settings", i18n::t("top.settings"));
    label("person", i18n::t("lock.lock"));

    m_pendingText->setText(i18n::t("pending.uncertain"));
    m_pendingSee->setText(i18n::t("pending.see"));
    m_registerName->setText(state.register_ ? QString::fromStdString(state.register_->name)
                                            : QString());
    m_onlinePill->setText(i18n::t(state.online ? "online" : "offline"));
    m_onlinePill->setStyleSheet(
        state.online ? theme::sheet(QStringLiteral(
                           "border-radius: @radiusM; padding: @space2 @space12; font-weight: 600;"
                           " background: @paidBg; color: @paidInk;"))
                     : theme::sheet(QStringLiteral(
                           "border-radius: @radiusM; padding: @space2 @space12; font-weight: 600;"
                           " background: @pendingBg; color: @pending;")));
}

// At 699 high the logo is hidden, at 700 it is shown. The room it leaves goes to the scrolled view
// list, the stretching part of the rail.
void TillFrame::resizeEvent(QResizeEvent* event) {
    // A short window gives the logo's place to one more view button.
    if (auto* logo = findChild<QLabel*>(QStringLiteral("railLogo"))) logo->setVisible(height() >= kLogoFrom);
    QWidget::resizeEvent(event);
}

// Qt sends LanguageChange when a translator is installed or removed; the base class still gets the
// event afterwards.
void TillFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Asks the server who is signed in and turns the answer into rights. It is static and holds a
// QPointer because the frame may be deleted during the wait, when a plain "this" would dangle.
// `ask` is the number m_rightsAsk had when the question was sent.
QCoro::Task<void> TillFrame::loadRights(QPointer<TillFrame> self, unsigned ask) {
    Json member;
    try {
        member = co_await self->m_engine.track(self->m_engine.api().me());
    } catch (...) {
        // Offline or refused: nothing is granted until the next ask.
        co_return;
    }
    // The frame is tested first, since the other two tests read from it. A different number means
    // a newer reset has happened, and an answer that arrives offline grants nothing.
    if (!self || ask != self->m_rightsAsk || !self->m_engine.state().online) co_return;
    // Stored before refreshRail(), which shows or hides the views and passes these same rights to
    // the pages.
    self->m_context.rights = OperatorRights::fromMember(member);
    self->m_context.productsLevel =
        self->m_productsMemory.levelFor(self->m_rightsFor, self->m_context.rights);
    self->refreshRail();
}

// Goes only to the products page, which build() has made by the time the constructor returns.
void TillFrame::setPictureNetwork(QNetworkAccessManager* network) {
    if (m_products) m_products->setPictureNetwork(network);
}

// Hands the context's rights to the watchers and pages. refreshRail() calls it each time, so a
// page given a new setRights() needs its line here to follow a change of person.
void TillFrame::updateBackOffice() {
    const EngineState& state = m_engine.state();
    const std::string memberId = state.operator_ ? state.operator_->member_id : std::string();
    // Compared before m_backOfficeFor is overwritten. With nobody signed in it is false, even
    // though two empty ids would match.
    const bool same = state.operator_ && m_backOfficeFor == memberId;
    m_backOfficeFor = memberId;
    using permission::Action;
    // Rights are empty both for someone who has none and while a new answer is on its way. So
    // keepsWatching() is also told whether the watcher was on and whether the person is the same.
    m_orderWatcher->setEnabled(
        permission::keepsWatching(Action::PrepareOrders, m_context.rights, m_orderWatcher->enabled(), same));
    m_orderWatcher->setOnline(state.online);
    m_unread->setEnabled(
        permission::keepsWatching(Action::ReadMessages, m_context.rights, m_unread->enabled(), same));
    m_unread->setOnline(state.online);
    if (m_messages) m_messages->setRights(m_context.rights);
    if (m_orders) m_orders->setRights(m_context.rights);
    if (m_home) m_home->setRights(m_context.rights);
    if (m_treasury) m_treasury->setRights(m_context.rights);
    if (m_team) m_team->setRights(m_context.rights);
    if (m_customers) m_customers->setRights(m_context.rights);
    if (m_products) m_products->setLevel(m_context.productsLevel);
    if (m_accounting) m_accounting->setRights(m_context.rights);
    if (m_purchases) m_purchases->setRights(m_context.rights);
    for (DocumentsView* documents : m_documents) documents->setRights(m_context.rights);
}

// Goes back to "not known", drops the badge's count and empties the desk. It does not redraw the
// rail; onEngineChanged() does that at its end.
void TillFrame::clearPickup() {
    m_context.pickupKnown = false;
    m_context.pickupShown = false;
    m_counts.erase(QStringLiteral("punto"));
    if (m_pickup) m_pickup->setStatus(nullptr);
}

// Reads the pickup point's status for the person named by memberId. The timer, the desk and
// onEngineChanged() may all call it, so it lets one read run at a time.
QCoro::Task<void> TillFrame::readPickup(QPointer<TillFrame> self, std::string memberId) {
    // A call that comes while another read is waiting ends here and is not queued.
    if (!self || self->m_pickupReading) co_return;
    self->m_pickupReading = true;
    Json status;
    bool ok = false;
    try {
        status = co_await self->m_engine.track(self->m_engine.api().pickupStatus());
        // The fields below are read with value(), which needs an object, so another kind of answer
        // counts as none.
        ok = status.is_object();
    } catch (...) {
        // Not a pickup point, or no answer: the next read tries again.
    }
    // Checked before the flag is cleared, as the flag lives in the frame. Clearing comes before
    // the other tests, so a failed or outdated answer does not block later reads.
    if (!self) co_return;
    self->m_pickupReading = false;
    // An answer for someone who has left the till, or after the connection
    // dropped, is not shown.
    if (!ok || memberId != self->m_rightsFor || !self->m_engine.state().online) co_return;
    // Both flags have to be true, and a missing one counts as false: {"enabled": true} alone
    // leaves the view hidden.
    const bool shown =
        status.value("enabled", false) == true && status.value("can_handle", false) == true;
    const Json counts = status.value("counts", Json::object());
    const auto inStore = counts.find("in_store");
    // Written straight to the map because setPickupStatus() below redraws the rail anyway.
    // {"in_store": 3} gives 3; a missing or non-numeric value gives 0.
    self->m_counts[QStringLiteral("punto")] =
        inStore != counts.end() && inStore->is_number() ? inStore->get<long long>() : 0;
    self->m_pickup->setStatus(status);
    self->setPickupStatus(shown);
}

// Refreshes the session each time the connection comes back. The result arrives through the
// engine's state, so nothing in the frame is touched after the wait.
QCoro::Task<void> TillFrame::reconnected(QPointer<TillFrame> self) {
    if (!self) co_return;
    try {
        co_await self->m_engine.outbox().refreshSession();
    } catch (...) {
        // Failures are ignored: the next change of connection tries again.
    }
}

// Started from the constructor alone, after the first onEngineChanged(). It writes nothing to the
// frame: the banner follows the engine's pending sale.
QCoro::Task<void> TillFrame::settlePending(QPointer<TillFrame> self) {
    if (!self) co_return;
    try {
        co_await self->m_engine.charging().resolvePending();
    } catch (...) {
        // Still unknown: the pending banner stays, and "Comprobar ahora" or
        // the return of the connection tries again.
    }
}

// The errors are caught here because the click handler starts this detached and has nowhere to
// receive them.
QCoro::Task<void> TillFrame::lockNow(QPointer<TillFrame> self) {
    if (!self) co_return;
    try {
        co_await self->m_engine.operators().lock();
    } catch (...) {
        // A charge or the card terminal is busy: the till stays with this person.
    }
}
