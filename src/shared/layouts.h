#pragma once
// Small layout chores shared by the screens that rebuild lists of rows.

class QBoxLayout;

namespace ui {

// Removes every item of `layout` except the last `keep` ones (an empty text,
// a stretch). Their widgets disappear at once, for the eye and for lookups by
// name, and are freed from the event loop, since the click being handled may
// belong to one of them.
void discardLeadingItems(QBoxLayout* layout, int keep);

}  // namespace ui
