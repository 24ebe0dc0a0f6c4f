#pragma once
// The reports view ("informes"): the period choice, the four figures, the
// sales by day stacked by channel, the totals by channel and by payment
// method, and the best sellers, with a link to the panel's reports. It loads
// while online; offline it keeps the last answer, or says it needs the
// connection when there is none.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "backoffice/link.h"
#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class Engine;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace bo {
class BarChart;
}
namespace reports {
class RowsModel;
}

class ReportsView : public QWidget {
    Q_OBJECT
public:
    ReportsView(Engine& engine, backoffice::Link& link, QWidget* parent = nullptr);

    const Json& report() const { return m_report; }
    QString period() const { return m_period; }
    // Chooses a period (one of reports::periodChoices()) and loads it while online.
    void choosePeriod(const QString& choice);
    void load();
    // Lays out a report answer (what a load does with its answer).
    void takeAnswer(const Json& answer);

signals:
    void panelRequested(const QString& section);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> read(QPointer<ReportsView> self, unsigned ticket, QString from, QString to);
    void refresh();
    QTableView* makeTable(const QString& name, reports::RowsModel* model, QWidget* parent);

    struct Card {
        QLabel* caption;
        QLabel* figure;
        QLabel* note;
    };
    Card makeCard(const QString& name, QWidget* parent);

    Engine& m_engine;
    backoffice::Link& m_link;
    backoffice::Latest m_turn;
    QString m_period;
    Json m_report = nullptr;
    bool m_loading = false;
    bool m_wasOnline = false;
    QString m_error;
    bo::PageTop m_top;
    QPushButton* m_panel;
    QComboBox* m_choice;
    QLabel* m_range;
    QLabel* m_errorLabel;
    QLabel* m_truncated;
    Card m_cards[4];
    QLabel* m_byDayTitle;
    QLabel* m_legend[3];
    QLabel* m_chartLoading;
    bo::BarChart* m_chart;
    QWidget* m_tables;
    QLabel* m_byChannelTitle;
    QLabel* m_byMethodTitle;
    QLabel* m_noPayments;
    QWidget* m_productsBox;
    QLabel* m_productsTitle;
    QLabel* m_noProducts;
    QLabel* m_moreProducts;
    reports::RowsModel* m_channels;
    reports::RowsModel* m_methods;
    reports::RowsModel* m_products;
    QTableView* m_channelTable;
    QTableView* m_methodTable;
    QTableView* m_productTable;
};
