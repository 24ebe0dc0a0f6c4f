#include "ui/kit/layouts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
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

ScrollingColumn scrollingColumn(QWidget* parent, int spacing, int scrollBarGap) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, scrollBarGap, 0);
    column->setSpacing(spacing);
    area->setWidget(content);
    return {area, content, column};
}

QLabel* makeLabel(const QString& objectName, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

}  // namespace ui
