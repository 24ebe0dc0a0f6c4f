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

private:
    bool m_showKind = true;
};
