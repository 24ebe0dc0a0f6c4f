#pragma once
// Paints one entry of the conversation list: the avatar with the customer's
// first letter, the name, the subject and the last message's preview, and on
// the side the time, the unread count and the "Quelvo" pill. Every entry has
// the same height.

#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <array>

class ConversationDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static int rowHeight();
    // How wide the name, the subject and the preview may be in a text column
    // `texts` wide: the name beside the time, the other two beside the pills.
    static std::array<int, 3> lineWidths(int texts, int timeWidth, int pillsWidth);
    // A name, subject or preview as painted in a line `width` wide: shortened
    // to fit, then laid out by its own first strong character, so a Spanish
    // preview keeps its punctuation in an Arabic list and the other way round.
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
