#pragma once
// Paints one customer row: the name in bold with its code and the inactive
// pill, then the tax ID, the contact and the town, in columns.

#include <QStyledItemDelegate>

class CustomerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static int rowHeight();
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
