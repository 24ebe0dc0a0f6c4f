/*
 * Draws one column per bar and answers tooltip requests from the same geometry. setBars replaces
 * the data and schedules a repaint; paintEvent and event both ask barRects for the rectangles at
 * the current size, so nothing is cached and a resize needs no extra step. Both also work out the
 * column width again, and that division has to stay the same as the one in barRects.
 */
#include "ui/backoffice/home/week_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/kit/theme.h"

namespace {

// The weekday names' band under the bars.
int labelBand() {
    return theme::kBaseTextPx + theme::kSpace10;
}

}  // namespace

WeekChart::WeekChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeWeekChart"));
    setMinimumHeight(theme::kTouchTarget * 3);
    // Days run left to right as on a calendar, whatever the interface language.
    setLayoutDirection(Qt::LeftToRight);
}

void WeekChart::setBars(std::vector<home::Bar> bars) {
    m_bars = std::move(bars);
    update();
}

QSize WeekChart::sizeHint() const {
    return QSize(theme::kTouchTarget * 8, theme::kTouchTarget * 4);
}

std::vector<QRect> WeekChart::barRects(const std::vector<home::Bar>& bars, const QSize& size) {
    std::vector<QRect> rects;
    if (bars.empty()) return rects;
    const int plotHeight = std::max(0, size.height() - labelBand());
    // Whole-number division: 7 bars in 705 px give columns of 100 and bars of 60, so the third bar
    // starts at 2 * 100 + 20 = 220. The 5 px left over stay empty at the right edge.
    const int column = size.width() / static_cast<int>(bars.size());
    const int barWidth = std::max(1, column * 3 / 5);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // In a plot 200 high, 25 % gives a height of 50 and a top at 150. The percentage must not
        // exceed 100, or the top becomes negative.
        const int height = static_cast<int>(std::lround(plotHeight * bars[i].heightPercent / 100.0));
        const int left = static_cast<int>(i) * column + (column - barWidth) / 2;
        rects.emplace_back(left, plotHeight - height, barWidth, height);
    }
    return rects;
}

void WeekChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<QRect> rects = barRects(m_bars, size());
    const int plotHeight = std::max(0, height() - labelBand());
    QFont font = painter.font();
    font.setPixelSize(theme::kNotePx);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool today = m_bars[i].today;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(today ? QStringLiteral("accent") : QStringLiteral("accentFaded")));
        painter.drawRoundedRect(rects[i], theme::kSpace4, theme::kSpace4);
        font.setWeight(today ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(theme::color(today ? QStringLiteral("accentStrong") : QStringLiteral("muted")));
        const int column = width() / static_cast<int>(rects.size());
        painter.drawText(QRect(static_cast<int>(i) * column, plotHeight, column, labelBand()),
                         Qt::AlignCenter, m_bars[i].weekday);
    }
}

bool WeekChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<QRect> rects = barRects(m_bars, size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const int column = width() / static_cast<int>(rects.size());
            // The whole column answers, label band included, so a very low bar can still be
            // pointed at.
            if (help->pos().x() >= static_cast<int>(i) * column && help->pos().x() < static_cast<int>(i + 1) * column) {
                QToolTip::showText(help->globalPos(), m_bars[i].tooltip, this);
                return true;
            }
        }
        // Reached past the last column or without bars: a tooltip still on screen would otherwise
        // name a day no longer under the pointer.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
