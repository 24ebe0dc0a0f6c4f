#pragma once
// The home view ("inicio"): the greeting, what is waiting, the day's or the
// shift's figures, the seven-day chart, the to-do list with its shortcuts and
// the latest sales of the open session. It reads the engine's state, the
// order watcher and two server reads; it changes nothing.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "operators/operator_rights.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace backoffice {
class Link;
}
namespace bo {
class BarChart;
}
namespace home {
class HomeLoader;
}
namespace orders {
class OrderWatcher;
}

class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(Engine& engine, orders::OrderWatcher& watcher, backoffice::Link& link,
             QWidget* parent = nullptr);

    void setRights(const OperatorRights& rights);
    // The unread conversations, for the summary and the to-do list.
    void setUnread(long long count);

    home::HomeLoader& loader() const { return *m_loader; }

signals:
    // A shortcut asks the frame for another view ("vender", "pedidos", "mensajes").
    void viewRequested(const QString& view);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> refreshSession(QPointer<HomeView> self);
    using Card = bo::FigureCard;
    void onStateChanged();
    void refresh();
    void fillRecent();

    Engine& m_engine;
    orders::OrderWatcher& m_watcher;
    home::HomeLoader* m_loader;
    OperatorRights m_rights;
    long long m_unread = 0;
    std::optional<std::pair<bool, std::string>> m_sessionSeen;  // online, session id

    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_newSale;
    Card m_sales;
    Card m_count;
    Card m_register;
    QLabel* m_connection;
    Card m_orders;
    Card m_unsent;
    QStackedWidget* m_left;
    QLabel* m_weekTitle;
    bo::BarChart* m_chart;
    QLabel* m_shiftTitle;
    QLabel* m_shiftFigures;
    QLabel* m_todoTitle;
    QVBoxLayout* m_todo;
    QWidget* m_recentBox;
    QLabel* m_recentTitle;
    QGridLayout* m_recent;
};
