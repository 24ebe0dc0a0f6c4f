#pragma once
// Whether every text of a screen can be read: a label, a button, a field's
// hint or a choice given less room than its text needs is cut or elided (a cashier reads "008,40 DA" for
// "1 008,40 DA"), and two widgets of one layout drawn over each other hide
// each other's text. The screen tests walk a shown screen with this and
// print each fault with the widget's name and both sizes.

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>
#include <vector>

namespace test {

namespace text_room_detail {

inline QString describe(const QWidget* w) {
    QString path;
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (at->objectName().isEmpty()) continue;
        path = path.isEmpty() ? at->objectName() : at->objectName() + QLatin1Char('/') + path;
        if (at->isWindow()) break;
    }
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                 path.isEmpty() ? QStringLiteral("?") : path);
}

inline QString size(const QSize& s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The widgets the layout of `parent` places, at any depth of its sub-layouts.
inline void placedBy(const QLayout* layout, std::vector<QWidget*>& out) {
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.push_back(w);
        else if (item->layout())
            placedBy(item->layout(), out);
    }
}

// The plain text a label shows: rich text read as its document would print it.
inline QString shownText(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText) return label->text();
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    return label->text();
}

// The width of the label's text area: the label less its frame, margins and indent.
inline int textWidth(const QLabel* label) {
    return label->contentsRect().width() - 2 * std::max(0, label->margin());
}

inline void checkLabel(const QLabel* label, QStringList& faults) {
    const QString text = shownText(label);
    if (text.trimmed().isEmpty()) return;
    const QSize hint = label->sizeHint();
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            faults << QStringLiteral("%1 is %2 but its text needs %3 of height: \"%4\"")
                          .arg(describe(label), size(label->size()))
                          .arg(needed)
                          .arg(text);
        // An amount (kept as one left-to-right run) is one word: it is never
        // broken over two lines.
        const QFontMetrics metrics(label->font());
        static const QRegularExpression run(QStringLiteral("\u2066([^\u2069]*)\u2069"));
        for (auto it = run.globalMatch(text); it.hasNext();) {
            const QString amount = it.next().captured(1);
            if (metrics.horizontalAdvance(amount) > textWidth(label) + 1)
                faults << QStringLiteral("%1 is %2: the amount \"%3\" is broken over lines")
                              .arg(describe(label), size(label->size()), amount);
        }
        return;
    }
    if (hint.width() > label->width() + 1 || hint.height() > label->height() + 1)
        faults << QStringLiteral("%1 is %2 but its text needs %3: \"%4\"")
                      .arg(describe(label), size(label->size()), size(hint), text);
}

inline void checkButton(const QAbstractButton* button, QStringList& faults) {
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (text.trimmed().isEmpty()) return;
    const auto* push = qobject_cast<const QPushButton*>(button);
    const auto* tool = qobject_cast<const QToolButton*>(button);
    if (!push && !tool) {
        // Check boxes and radio buttons: their indicator and text as the style lays them out.
        const QSize hint = button->sizeHint();
        if (hint.width() > button->width() + 1 || hint.height() > button->height() + 1)
            faults << QStringLiteral("%1 is %2 but its text needs %3: \"%4\"")
                          .arg(describe(button), size(button->size()), size(hint), text);
        return;
    }
    // The text (and its icon) within what the style leaves inside the
    // button's padding and border.
    const QFontMetrics metrics(button->font());
    QSize needed(metrics.horizontalAdvance(text), metrics.height());
    const bool withIcon = !button->icon().isNull() &&
                          !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly);
    if (withIcon) needed.rwidth() += button->iconSize().width() + 4;
    QRect room = button->contentsRect();
    if (push) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    }
    if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
        faults << QStringLiteral("%1 is %2, room %3 inside, but its text needs %4: \"%5\"")
                      .arg(describe(button), size(button->size()), size(room.size()), size(needed), text);
}

// An empty field's hint, and a choice's current text, within what the style
// leaves inside the field.
inline void checkField(const QLineEdit* field, QStringList& faults) {
    if (!field->text().isEmpty() || field->placeholderText().isEmpty()) return;
    QStyleOption option;
    option.initFrom(field);
    const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
    if (needed > room.width() + 1)
        faults << QStringLiteral("%1 is %2, room %3 inside, but its hint needs %4: \"%5\"")
                      .arg(describe(field), size(field->size()))
                      .arg(room.width())
                      .arg(needed)
                      .arg(field->placeholderText());
}

inline void checkChoice(const QComboBox* choice, QStringList& faults) {
    if (choice->isEditable() || choice->currentText().isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(choice);
    const QRect room = choice->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice);
    const int needed = choice->fontMetrics().horizontalAdvance(choice->currentText());
    if (needed > room.width() + 1)
        faults << QStringLiteral("%1 is %2, room %3 inside, but its text needs %4: \"%5\"")
                      .arg(describe(choice), size(choice->size()))
                      .arg(room.width())
                      .arg(needed)
                      .arg(choice->currentText());
}

inline void walk(const QWidget* widget, const QWidget* root, QStringList& faults) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        checkLabel(label, faults);
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        checkButton(button, faults);
    else if (auto* field = qobject_cast<const QLineEdit*>(widget))
        checkField(field, faults);
    else if (auto* choice = qobject_cast<const QComboBox*>(widget))
        checkChoice(choice, faults);

    std::vector<QWidget*> placed;
    placedBy(widget->layout(), placed);
    std::vector<QWidget*> shown;
    for (QWidget* w : placed)
        if (w->isVisibleTo(root) && w->width() > 0 && w->height() > 0) shown.push_back(w);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A placed widget outside its parent is cut by the parent's edge.
        const QRect inside = widget->rect().adjusted(-1, -1, 1, 1);
        if (!inside.contains(shown[i]->geometry()))
            faults << QStringLiteral("%1 at %2,%3 %4 reaches out of %5 %6")
                          .arg(describe(shown[i]))
                          .arg(shown[i]->x())
                          .arg(shown[i]->y())
                          .arg(size(shown[i]->size()), describe(widget), size(widget->size()));
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QRect both = shown[i]->geometry().intersected(shown[j]->geometry());
            if (both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("%1 and %2 overlap by %3")
                              .arg(describe(shown[i]), describe(shown[j]), size(both.size()));
        }
    }
    for (const QObject* child : widget->children()) {
        auto* w = qobject_cast<const QWidget*>(child);
        if (w && !w->isWindow() && w->isVisibleTo(root)) walk(w, root, faults);
    }
}

}  // namespace text_room_detail

// Every fault of `root` and the widgets shown under it (hidden ones and other
// windows are left out), one line each; empty when everything has its room.
inline QStringList textRoomFaults(const QWidget& root) {
    // Layouts that a resize or a new text asked for are settled first: a
    // scrolling page takes a pass for its content's size and one for the
    // layouts inside it.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    text_room_detail::walk(&root, &root, faults);
    return faults;
}

}  // namespace test
