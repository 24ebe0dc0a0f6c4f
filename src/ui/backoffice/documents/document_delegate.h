#pragma once
// Paints one document row: number, date, customer, kind (on the "all" tab
// only), the state pill and the amount at the end.

#include <QFont>
#include <QRect>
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

    // Where a row's texts go inside `inner` (the row less its margins) and
    // what each shows. The number, the state and the amount are never cut;
    // the date takes what its format needs; the customer (cut in its middle,
    // so both names show) and the kind share the rest, the kind taking no
    // more than a third of it while a short name would not fit. The state and the
    // amount keep slots of one width from row to row, so the columns line up.
    struct Cell {
        QRect rect;
        QString shown;
    };
    struct Row {
        Cell number, date, customer, kind, amount;
        int pillEnd = 0;   // the state pill's end edge, towards the amount
        int pillSlot = 0;  // the room kept for it: the widest state's pill
    };
    struct Texts {
        QString number, date, customer, kind, state, amount;
    };
    static Row layRow(const QRect& inner, bool rightToLeft, const QFont& font, const Texts& texts, bool showKind);

private:
    bool m_showKind = true;
};
