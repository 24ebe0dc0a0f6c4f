#pragma once
// Paints one document row: number, date, customer, kind (on the "all" tab
// only), the state pill and the amount at the end.

#include <QStyledItemDelegate>

class DocumentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setShowKind(bool show) { m_showKind = show; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    enum class Column { Number, Date, Customer, Kind, Amount };
    // `text` of `column` as the painter gets it in either direction: the
    // number and the amount as left-to-right runs ("-43,02 €" keeps its
    // minus in front in Arabic), the customer laid out by its own first
    // strong character (a Latin name keeps its full stop at its end).
    static QString drawnText(Column column, const QString& text);

private:
    bool m_showKind = true;
};
