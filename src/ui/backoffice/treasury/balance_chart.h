#pragma once
// The treasury's weekly balance chart: the geometry of the treasury rules
// (a 100 × 180 drawing with its zero line) stretched to the widget's plot,
// weeks left to right also in Arabic (they run like the calendar), negative
// weeks in the error tone hanging under the zero line, the current week
// marked, every other week's start date under the plot and each week's
// figures as its tooltip.

#include <QWidget>

#include "backoffice/treasury/treasury.h"

class BalanceChart : public QWidget {
    Q_OBJECT
public:
    explicit BalanceChart(QWidget* parent = nullptr);

    void setChart(treasury::Chart chart);
    const treasury::Chart& chart() const { return m_chart; }

    // The plot's rectangle in a widget of `size` (above the date labels), and
    // a rectangle of chart units mapped into it.
    static QRectF plotRect(const QSize& size);
    static QRectF toPlot(const QRectF& units, const QRectF& plot);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    treasury::Chart m_chart;
};
