#pragma once
// Small layout chores shared by the screens: lists of rows, labels.

class QBoxLayout;
class QLabel;
class QString;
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

// A label named `objectName` with its own style that wraps its text, as the
// screens' titles, notes and error boxes are.
QLabel* makeLabel(const QString& objectName, const QString& style, QWidget* parent);

}  // namespace ui
