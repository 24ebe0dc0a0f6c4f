/*
 * Builds the screens' plain widgets and empties their lists of rows. Each maker gives its widget
 * the parent it is handed, so Qt frees it with that parent, and leaves placing it in a layout to
 * the caller.
 */
#include "ui/kit/layouts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace ui {

// With five items and `keep` 2 the first three go and the last two stay; a layout already at
// `keep` or below is left alone.
void discardLeadingItems(QBoxLayout* layout, int keep) {
    while (layout->count() > keep) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        // takeAt() hands the item over to its caller, and deleting it does not delete the widget
        // it held.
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
    // The content must have its layout by now: setWidget() expects it to be set beforehand.
    area->setWidget(content);
    return {area, content, column};
}

QLabel* makeLabel(const QString& objectName, const QString& style, QWidget* parent,
                  Qt::TextFormat format) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(format);
    label->setStyleSheet(style);
    return label;
}

QPushButton* makeButton(const QString& objectName, const QString& style, QWidget* parent,
                        const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setStyleSheet(style);
    return button;
}

QLineEdit* makeField(const QString& objectName, const QString& style, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setStyleSheet(style);
    return field;
}

QWidget* makeBox(const QString& objectName, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    return box;
}

}  // namespace ui
