/*
 * Paints ready-made columns of blocks, scaled from the drawing's own units to the widget, with an
 * optional zero line and a band of labels below. setChart() replaces the whole content and asks
 * for a repaint; painting and tooltips then read the same stored columns. Blocks carry their own
 * positions, while labels and tooltips divide the width into equal slots, so the layout must space
 * its columns evenly for them to match.
 */
#include "ui/backoffice/stacked_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/kit/theme.h"

namespace bo {

namespace {

// The labels' band under the plot.
int labelBand() {
    return theme::kBaseTextPx + theme::kSpace10;
}

// A widget lower than the label band gets a plot of height 0, never a negative one.
QRect plotOf(const QSize& size) {
    return QRect(0, 0, size.width(), std::max(0, size.height() - labelBand()));
}

}  // namespace

StackedChart::StackedChart(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setMinimumHeight(theme::kTouchTarget * 4);
    setLayoutDirection(Qt::LeftToRight);
}

void StackedChart::setChart(std::vector<ChartColumn> columns, QSizeF units, std::optional<double> zeroY) {
    m_columns = std::move(columns);
    m_units = units;
    m_zeroY = zeroY;
    update();
}

QSize StackedChart::sizeHint() const {
    return QSize(theme::kTouchTarget * 10, theme::kTouchTarget * 5);
}

// The two axes scale separately, so the drawing stretches to fill the plot. With units of 100 by
// 100 and a plot of 400 by 200, a block at 25, 50 sized 10 by 20 lands at 100, 100 sized 40 by 40.
// An empty drawing scales to 0 instead of dividing by zero.
QRectF StackedChart::toPixels(const QRectF& units, QSizeF drawing, const QSize& size) {
    const QRect plot = plotOf(size);
    const double sx = drawing.width() > 0 ? plot.width() / drawing.width() : 0;
    const double sy = drawing.height() > 0 ? plot.height() / drawing.height() : 0;
    return QRectF(units.x() * sx, units.y() * sy, units.width() * sx, units.height() * sy);
}

void StackedChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plotOf(size());
    painter.setPen(Qt::NoPen);
    for (const ChartColumn& column : m_columns) {
        for (const ChartBlock& block : column.blocks) {
            QColor colour = theme::color(block.colour);
            if (block.faded) colour.setAlphaF(0.5);
            painter.setBrush(colour);
            painter.drawRect(toPixels(block.rect, m_units, size()));
        }
    }
    // Drawn after the blocks, so that the bars do not cover it.
    if (m_zeroY) {
        const double y = toPixels(QRectF(0, *m_zeroY, 0, 0), m_units, size()).y();
        painter.setPen(QPen(theme::color(QStringLiteral("ink")), theme::kHairline));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // The slot width below divides by the number of columns.
    if (m_columns.empty()) return;
    QFont font = painter.font();
    font.setPixelSize(theme::kNotePx);
    painter.setFont(font);
    painter.setPen(theme::color(QStringLiteral("muted")));
    const double slot = static_cast<double>(plot.width()) / static_cast<double>(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].label.isEmpty()) continue;
        // A label may use the room up to the next labelled column.
        std::size_t next = i + 1;
        while (next < m_columns.size() && m_columns[next].label.isEmpty()) ++next;
        // With 30 columns in 600 pixels a slot is 20 wide. If columns 0 and 7 are labelled, the
        // first label may span 140, centred on 10; its box would start at -60 and is moved to 0.
        // The limit of eight slots keeps a lone label near its column.
        const double span = slot * static_cast<double>(std::min(next - i, std::size_t{8}));
        const double centre = slot * (static_cast<double>(i) + 0.5);
        QRectF box(centre - span / 2, plot.bottom(), span, labelBand());
        // The first and the last labels stay inside the chart.
        if (box.left() < 0) box.moveLeft(0);
        if (box.right() > plot.right()) box.moveRight(plot.right());
        painter.drawText(box, Qt::AlignCenter, m_columns[i].label);
    }
}

bool StackedChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!m_columns.empty() && width() > 0) {
            // The pointer's slot comes from whole-number division: at x 120 of 350 pixels with 7
            // columns, 840 / 350 gives column 2. Multiplying first keeps the fraction from being
            // lost too early.
            const auto i = static_cast<std::size_t>(help->pos().x() * static_cast<int>(m_columns.size()) / width());
            if (i < m_columns.size()) {
                QToolTip::showText(help->globalPos(), m_columns[i].tooltip, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace bo
