#pragma once
// A bar chart drawn from a layout made elsewhere: each column holds blocks
// placed in a drawing of its own units (the layout's rules, tested without a
// screen), stretched to the widget above a band of labels; a zero line when
// the layout asks for one, and each column's tooltip. Columns run left to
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
};

class StackedChart : public QWidget {
    Q_OBJECT
public:
    explicit StackedChart(const QString& objectName, QWidget* parent = nullptr);

    void setChart(std::vector<ChartColumn> columns, QSizeF units, std::optional<double> zeroY);
    const std::vector<ChartColumn>& columns() const { return m_columns; }

    // Where a block of the drawing lands in a widget of `size`.
    static QRectF toPixels(const QRectF& units, QSizeF drawing, const QSize& size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<ChartColumn> m_columns;
    QSizeF m_units{100, 100};
    std::optional<double> m_zeroY;
};

}  // namespace bo
