#pragma once
// Paints one entry of the conversation list: the avatar with the customer's
// first letter, the name, the subject and the last message's preview, and on
// the side the time, the unread count and the "Quelvo" pill. Every entry has
// the same height.

#include <QStyledItemDelegate>

class ConversationDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static int rowHeight();
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
