#pragma once
// The till's frame once a person is at the till: the navigation rail, the
// pending-charge banner, a place for the update banner, and the views. The
// selling view is built once and only hidden while another view is shown, so
// a sale in progress survives moving around the till.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operators/operator_rights.h"
#include "operators/rail.h"

class Engine;
class EngineLink;
class HomeView;
class MessagesView;
class WalletView;
class TeamView;
class TreasuryView;
class AccountingView;
class CustomersView;
class ProductsView;
class DocumentsView;
class PurchasesView;
class OrdersView;
class PickupDesk;
class QAbstractButton;
class QLabel;
class QNetworkAccessManager;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace messages {
class UnreadCounter;
}
namespace orders {
class OrderWatcher;
}

class TillFrame : public QWidget {
    Q_OBJECT
public:
    explicit TillFrame(Engine& engine, QWidget* parent = nullptr);
    ~TillFrame() override;

    // The view shown ("inicio" at start).
    QString currentView() const { return m_view; }
    // Shows `view` when the person may reach it; gives whether it did.
    bool showView(const QString& view);

    // The selling view's content while a session is open, and the closed-till
    // screen shown instead while none is (both taken over by the frame).
    void setSellingPages(QWidget* selling, QWidget* closedTill);
    // Where the update banner goes.
    QWidget* updateBannerSlot() const { return m_updateSlot; }

    // The pickup point's status as last read (whether it is shown at all).
    void setPickupStatus(bool shown);
    PickupDesk* pickupDesk() const { return m_pickup; }
    // Where the products view fetches its article pictures from.
    void setPictureNetwork(QNetworkAccessManager* network);
    // The count badges of the orders and pickup buttons.
    void setCount(const QString& view, long long count);

    // What the rail was last built from: the rights and views of the person at the till.
    const RailContext& railContext() const { return m_context; }

    // The web shop's order watcher (its list feeds the rail, the orders and home views).
    orders::OrderWatcher& orderWatcher() const { return *m_orderWatcher; }
    // The unread conversations behind the messages button's badge.
    messages::UnreadCounter& unreadCounter() const { return *m_unread; }

signals:
    // The session, pending or settings overlay is asked for.
    void overlayRequested(const QString& name);
    // The web panel at `section` ("pos" for the till itself).
    void panelRequested(const QString& section);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> loadRights(QPointer<TillFrame> self, unsigned ask);
    static QCoro::Task<void> reconnected(QPointer<TillFrame> self);
    static QCoro::Task<void> settlePending(QPointer<TillFrame> self);
    static QCoro::Task<void> lockNow(QPointer<TillFrame> self);
    static QCoro::Task<void> readPickup(QPointer<TillFrame> self, std::string memberId);
    void clearPickup();
    void updateBackOffice();

    void build();
    QToolButton* addRailButton(QVBoxLayout* rail, const QString& name, const QString& symbol);
    void onEngineChanged();
    void refreshRail();
    void retranslate();
    QWidget* makeViewPage(const QString& view);

    Engine& m_engine;
    // The back-office views' door to the server, and the watcher the frame owns.
    std::unique_ptr<EngineLink> m_link;
    orders::OrderWatcher* m_orderWatcher = nullptr;
    OrdersView* m_orders = nullptr;
    HomeView* m_home = nullptr;
    TreasuryView* m_treasury = nullptr;
    TeamView* m_team = nullptr;
    MessagesView* m_messages = nullptr;
    messages::UnreadCounter* m_unread = nullptr;
    CustomersView* m_customers = nullptr;
    ProductsView* m_products = nullptr;
    AccountingView* m_accounting = nullptr;
    PurchasesView* m_purchases = nullptr;
    std::vector<DocumentsView*> m_documents;
    std::optional<std::string> m_backOfficeFor;  // the person the watchers run for
    RailContext m_context;
    ProductsLevelMemory m_productsMemory;
    QString m_view = QStringLiteral("inicio");
    std::string m_rightsFor;  // member whose rights were asked for
    std::optional<std::string> m_rightsToken;  // and the sign-in they were asked with
    unsigned m_rightsAsk = 0;                  // the latest ask; an answer to an older one is stale
    bool m_wasOnline = false;
    std::map<QString, long long> m_counts;

    std::map<QString, QToolButton*> m_buttons;
    std::map<QString, QWidget*> m_pages;
    QWidget* m_rightsSeparator = nullptr;
    QWidget* m_pendingBanner = nullptr;
    QLabel* m_pendingText = nullptr;
    QAbstractButton* m_pendingSee = nullptr;
    QWidget* m_updateSlot = nullptr;
    QStackedWidget* m_views = nullptr;
    QStackedWidget* m_sellingStack = nullptr;
    QLabel* m_sellingTitle = nullptr;
    QLabel* m_registerName = nullptr;
    QLabel* m_onlinePill = nullptr;
    PickupDesk* m_pickup = nullptr;
    QTimer* m_pickupTimer = nullptr;
    bool m_pickupReading = false;
};
