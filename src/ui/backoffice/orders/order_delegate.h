#pragma once
// Paints the rows of the orders list (backoffice/orders/order_rows.h): the
// rows of one order are drawn as one card, and a button row as a button.
// Every row has the same height, so the list can use uniform item sizes.

#include <QStyledItemDelegate>

class OrderDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Height of every row: a touch target and a little air.
    static int rowHeight();

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
