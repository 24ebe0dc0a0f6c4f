#pragma once
// Paints one catalogue row: the picture (or an empty placeholder) and the
// title in bold, the code, the price at the end of its cell and the stock
// pill, in columns. Pictures are asked for when their row is first painted.

#include <QStyledItemDelegate>

class PictureCache;

class ProductDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductDelegate(PictureCache& pictures, QObject* parent);
    static int rowHeight();
    static int pictureSize();
    // The cell widths of the name, code, price and stock columns in `width`.
    static void columnWidths(int width, int (&widths)[4]);
    void setOnline(bool online) { m_online = online; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PictureCache& m_pictures;
    bool m_online = false;
};
