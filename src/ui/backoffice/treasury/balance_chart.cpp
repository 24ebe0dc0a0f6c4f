/*
 * Paints one bar per week from a prepared chart and answers tooltip requests from the same bar
 * list. setChart stores the chart and schedules a repaint; paintEvent then maps each bar from
 * chart units to pixels with plotRect and toPlot, writes its label in the band underneath and
 * strokes the zero line last. Labels and tooltips split the widget's width into equal slots by bar
 * index, so they match the bars only while bar i lies in slot i of the unit drawing.
 */
#include "ui/backoffice/treasury/balance_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/kit/theme.h"

namespace {

int labelBand() {
    return theme::kBaseTextPx + theme::kSpace10;
}

}  // namespace

BalanceChart::BalanceChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("treasChart"));
    setMinimumHeight(theme::kTouchTarget * 3);
    setLayoutDirection(Qt::LeftToRight);
}

void BalanceChart::setChart(treasury::Chart chart) {
    m_chart = std::move(chart);
    update();
}

QSize BalanceChart::sizeHint() const {
    return QSize(theme::kTouchTarget * 10, theme::kTouchTarget * 4);
}

QRectF BalanceChart::plotRect(const QSize& size) {
    // The labels take their band first and the plot gets the height left over, cut off at zero
    // when the widget is shorter than the band.
    return QRectF(0, 0, size.width(), std::max(0, size.height() - labelBand()));
}

QRectF BalanceChart::toPlot(const QRectF& units, const QRectF& plot) {
    const double sx = plot.width() / treasury::kChartWidth;
    const double sy = plot.height() / treasury::kChartHeight;
    return QRectF(plot.left() + units.left() * sx, plot.top() + units.top() * sy, units.width() * sx,
                  units.height() * sy);
}

void BalanceChart::paintEvent(QPaintEvent*) {
    // Leaving here also keeps the slot width below from being divided by zero bars.
    if (m_chart.bars.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect(size());
    const double sx = plot.width() / treasury::kChartWidth;
    const double sy = plot.height() / treasury::kChartHeight;
    QFont font = painter.font();
    font.setPixelSize(theme::kNotePx);
    painter.setFont(font);
    const double slot = plot.width() / static_cast<double>(m_chart.bars.size());
    for (std::size_t i = 0; i < m_chart.bars.size(); ++i) {
        const treasury::WeekBar& bar = m_chart.bars[i];
        painter.setPen(Qt::NoPen);
        // Below zero wins over the current week: a bar that is both gets the error tone, and only
        // its label still marks it as current.
        const char* tone = bar.negative ? "error" : bar.now ? "accent" : "accentFaded";
        painter.setBrush(theme::color(QString::fromLatin1(tone)));
        painter.drawRoundedRect(toPlot(bar.rect, plot), treasury::kBarRadius * sx, treasury::kBarRadius * sy);
        if (bar.label.isEmpty()) continue;
        painter.setPen(theme::color(bar.now ? QStringLiteral("accentStrong") : QStringLiteral("muted")));
        // A label may spread over the next (unlabelled) slot, centred on its own bar.
        const QRectF band(slot * (static_cast<double>(i) - 0.5), plot.bottom(), slot * 2, labelBand());
        painter.drawText(band, Qt::AlignCenter, bar.label);
    }
    painter.setPen(QPen(theme::color(QStringLiteral("muted")), theme::kHairline));
    const double zero = plot.top() + m_chart.zeroY * sy;
    painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
}

bool BalanceChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!m_chart.bars.empty() && width() > 0) {
            // Multiplying before the integer division keeps the slot exact: with 12 bars over 600
            // px, x = 130 gives 1560 / 600 = 2. At x = 600 the result is 12, which the bound check
            // turns away.
            const auto i = static_cast<std::size_t>(help->pos().x() * static_cast<int>(m_chart.bars.size()) / width());
            if (i < m_chart.bars.size()) {
                QToolTip::showText(help->globalPos(), m_chart.bars[i].tooltip, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
