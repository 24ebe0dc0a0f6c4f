#pragma once
// The back office's one bar chart: it paints blocks that a view's logic has
// placed in a drawing of its own units (those rules are tested without a
// screen), stretched to the widget above a band of labels, with a zero line
// when the drawing has one and each column's tooltip. A marked column (today,
// the current week) has its label in the strong accent. Columns run left to
// right as on a calendar, whatever the interface language.

#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <vector>

namespace bo {

struct ChartBlock {
    QRectF rect;     // in the drawing's units, y downward from the top
    QString colour;  // a theme token
    bool faded = false;
};
struct ChartColumn {
    std::vector<ChartBlock> blocks;
    QString label;  // empty: no label under this column
    QString tooltip;
    bool marked = false;
};
struct ChartDrawing {
    std::vector<ChartColumn> columns;
    QSizeF units{100, 100};
    std::optional<double> zeroY;  // in units from the top; none: no zero line
};

class BarChart : public QWidget {
    Q_OBJECT
public:
    // Rounded bars stand alone; stacked blocks meet square.
    enum class Corners { Square, Rounded };
    explicit BarChart(const QString& objectName, Corners corners, QWidget* parent = nullptr);

    void setDrawing(ChartDrawing drawing);
    const ChartDrawing& drawing() const { return m_drawing; }

    // The plot above the labels in a widget of `size`, and where a block of a
    // drawing of `units` lands in it.
    static QRectF plotOf(const QSize& size);
    static QRectF toPixels(const QRectF& block, QSizeF units, const QSize& size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintLabels(QPainter& painter, const QRectF& plot);

    ChartDrawing m_drawing;
    Corners m_corners;
};

}  // namespace bo
