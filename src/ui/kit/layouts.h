#pragma once
// Small layout chores shared by the screens: lists of rows, labels.

#include <QString>
#include <Qt>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace ui {

// Removes every item of `layout` except the last `keep` ones (an empty text,
// a stretch). Their widgets disappear at once, for the eye and for lookups by
// name, and are freed from the event loop, since the click being handled may
// belong to one of them.
void discardLeadingItems(QBoxLayout* layout, int keep);

// A frameless scroll area holding one column of rows as wide as the area.
// `scrollBarGap` keeps the rows clear of a vertical scroll bar.
struct ScrollingColumn {
    QScrollArea* area;
    QWidget* content;
    QVBoxLayout* column;
};
ScrollingColumn scrollingColumn(QWidget* parent, int spacing, int scrollBarGap);

// The one maker of the screens' labels, buttons and fields: always the
// object name (tests and style sheets find the widget by it), the style, then
// the parent.

// A label that wraps its text, as the screens' titles, notes and error boxes
// are. Labels showing names or server messages take Qt::PlainText, so that
// a stray tag in them is shown, not interpreted.
QLabel* makeLabel(const QString& objectName, const QString& style, QWidget* parent,
                  Qt::TextFormat format = Qt::AutoText);

// A push button, with `text` when it has a fixed one.
QPushButton* makeButton(const QString& objectName, const QString& style, QWidget* parent,
                        const QString& text = QString());

// A one-line entry field.
QLineEdit* makeField(const QString& objectName, const QString& style, QWidget* parent);

// A plain widget holding a group of others, shown and hidden with them.
QWidget* makeBox(const QString& objectName, QWidget* parent);

}  // namespace ui
