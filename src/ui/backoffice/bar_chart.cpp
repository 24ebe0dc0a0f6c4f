#include "ui/backoffice/bar_chart.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "ui/kit/theme.h"

namespace bo {

namespace {

// The labels' band under the plot.
int labelBand() {
    return theme::kBaseTextPx + theme::kSpace10;
}

// A label may use the room of this many columns at most, so that the long
// months of the year chart do not spread over half of it.
constexpr std::size_t kLabelColumns = 8;

}  // namespace

BarChart::BarChart(const QString& objectName, Corners corners, QWidget* parent) : QWidget(parent), m_corners(corners) {
    setObjectName(objectName);
    setMinimumHeight(theme::kTouchTarget * 3);
    setLayoutDirection(Qt::LeftToRight);
}

void BarChart::setDrawing(ChartDrawing drawing) {
    m_drawing = std::move(drawing);
    update();
}

QSize BarChart::sizeHint() const {
    // A row of touch height above the least the chart may shrink to.
    return QSize(theme::kTouchTarget * 10, minimumHeight() + theme::kTouchTarget);
}

QRectF BarChart::plotOf(const QSize& size) {
    return QRectF(0, 0, size.width(), std::max(0, size.height() - labelBand()));
}

QRectF BarChart::toPixels(const QRectF& block, QSizeF units, const QSize& size) {
    const QRectF plot = plotOf(size);
    const double sx = units.width() > 0 ? plot.width() / units.width() : 0;
    const double sy = units.height() > 0 ? plot.height() / units.height() : 0;
    return QRectF(block.x() * sx, block.y() * sy, block.width() * sx, block.height() * sy);
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const ChartColumn& column : m_drawing.columns) {
        for (const ChartBlock& block : column.blocks) {
            QColor colour = theme::color(block.colour);
            if (block.faded) colour.setAlphaF(0.5);
            painter.setBrush(colour);
            const QRectF rect = toPixels(block.rect, m_drawing.units, size());
            // The corner never rounds more than half a thin or short bar.
            const double radius =
                m_corners == Corners::Rounded ? std::min({double(theme::kSpace4), rect.width() / 2, rect.height() / 2}) : 0;
            painter.drawRoundedRect(rect, radius, radius);
        }
    }
    const QRectF plot = plotOf(size());
    if (m_drawing.zeroY) {
        const double y = toPixels(QRectF(0, *m_drawing.zeroY, 0, 0), m_drawing.units, size()).y();
        painter.setPen(QPen(theme::color(QStringLiteral("ink")), theme::kHairline));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    paintLabels(painter, plot);
}

void BarChart::paintLabels(QPainter& painter, const QRectF& plot) {
    const std::vector<ChartColumn>& columns = m_drawing.columns;
    if (columns.empty()) return;
    QFont font = painter.font();
    font.setPixelSize(theme::kNotePx);
    const double slot = plot.width() / static_cast<double>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].label.isEmpty()) continue;
        font.setWeight(columns[i].marked ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(theme::color(columns[i].marked ? QStringLiteral("accentStrong") : QStringLiteral("muted")));
        // A label may use the room up to the next labelled column; it is
        // centred on its own column and only pushed in at the chart's edges.
        std::size_t next = i + 1;
        while (next < columns.size() && columns[next].label.isEmpty()) ++next;
        const double room = slot * static_cast<double>(std::min(next - i, kLabelColumns));
        const QString text = QFontMetricsF(font).elidedText(columns[i].label, Qt::ElideRight, room);
        const double width = std::min(room, QFontMetricsF(font).horizontalAdvance(text) + theme::kSpace4);
        QRectF box(slot * (static_cast<double>(i) + 0.5) - width / 2, plot.bottom(), width, labelBand());
        if (box.left() < plot.left()) box.moveLeft(plot.left());
        if (box.right() > plot.right()) box.moveRight(plot.right());
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

bool BarChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::size_t n = m_drawing.columns.size();
        if (n > 0 && width() > 0 && help->pos().x() >= 0) {
            const auto i = static_cast<std::size_t>(help->pos().x()) * n / static_cast<std::size_t>(width());
            if (i < n) {
                QToolTip::showText(help->globalPos(), m_drawing.columns[i].tooltip, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace bo
