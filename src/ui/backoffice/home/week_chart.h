#pragma once
// The home view's seven-day sales chart: one bar per day, left to right in
// the report's order (also in Arabic: days run like the calendar), its
// height the day's share of the best day (at least 3 %), today's bar marked,
// the short weekday under it and the day's total as its tooltip.

#include <QRect>
#include <QWidget>
#include <vector>

#include "backoffice/home/home.h"

class WeekChart : public QWidget {
    Q_OBJECT
public:
    explicit WeekChart(QWidget* parent = nullptr);

    void setBars(std::vector<home::Bar> bars);
    const std::vector<home::Bar>& bars() const { return m_bars; }

    // Where each bar is drawn in a chart of `size`: the plot above the
    // weekday names, one column per day, the bar standing on the base line.
    static std::vector<QRect> barRects(const std::vector<home::Bar>& bars, const QSize& size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<home::Bar> m_bars;
};
