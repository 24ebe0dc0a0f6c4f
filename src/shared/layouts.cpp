/*
 * Empties a box layout from the front: taking an item shrinks the count, so the loop ends at
 * `keep`.
 */
#include "shared/layouts.h"

#include <QBoxLayout>
#include <QWidget>

namespace ui {

void discardLeadingItems(QBoxLayout* layout, int keep) {
    while (layout->count() > keep) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        delete item;
    }
}

}  // namespace ui
