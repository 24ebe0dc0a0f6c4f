#pragma once
// The treasury view ("tesoreria"): the 13-week forecast (figures, warnings,
// the weekly chart with its estimates switch, the upcoming income and
// payments) for a person who sees invoices and purchases, and the bank tab
// (accounts, filters, statement lines). It only reads; reconciling is done in
// the panel. Offline it shows what it already has.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "backoffice/treasury/treasury.h"
#include "base/json.h"
#include "operators/operator_rights.h"

class BankTab;
class Engine;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace bo {
class BarChart;
struct FigureCard;
}

class TreasuryView : public QWidget {
    Q_OBJECT
public:
    TreasuryView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);
    ~TreasuryView() override;

    void setRights(const OperatorRights& rights);

    const Json& forecast() const { return m_forecast; }
    bool forecastLoading() const { return m_loading; }
    // The weekly chart and the geometry it was last drawn from.
    bo::BarChart* chart() const { return m_chart; }
    const treasury::Chart& weeks() const { return m_weeks; }
    treasury::UpcomingModel* upcoming() const { return m_upcomingModel; }
    BankTab* bank() const { return m_bank; }
    // Reads the forecast with the estimates choice.
    void loadForecast();

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> readForecast(QPointer<TreasuryView> self, unsigned ticket, bool estimates);
    void onStateChanged();
    void refresh();
    void refreshForecast();

    Engine& m_engine;
    backoffice::Link& m_link;
    OperatorRights m_rights;
    bool m_online = false;
    backoffice::Latest m_turn;
    Json m_forecast = nullptr;
    bool m_loading = false;
    QString m_error;

    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_panel;
    QWidget* m_tabs;
    QButtonGroup* m_tabGroup;
    QPushButton* m_forecastTab;
    QPushButton* m_bankTab;
    QStackedWidget* m_pages;

    QWidget* m_forecastPage;
    QLabel* m_offline;
    QWidget* m_forecastBody;
    QLabel* m_errorLabel;
    std::unique_ptr<bo::FigureCard> m_cards[4];
    QLabel* m_negative;
    QLabel* m_overdue;
    QLabel* m_chartTitle;
    QCheckBox* m_estimates;
    QLabel* m_chartLoading;
    bo::BarChart* m_chart;
    treasury::Chart m_weeks;
    QLabel* m_estimatesNote;
    QLabel* m_upcomingTitle;
    QLabel* m_noUpcoming;
    QTableView* m_upcomingTable;
    treasury::UpcomingModel* m_upcomingModel;
    BankTab* m_bank;
};
