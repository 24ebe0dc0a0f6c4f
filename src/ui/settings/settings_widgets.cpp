/*
 * Builds the plain parts the settings sections are made of, from the theme's style sheets and the
 * shared widget makers. Every widget made here gets its parent at once, so Qt's parent tree owns
 * and frees it.
 */
#include "ui/settings/settings_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace settings_ui {

QVBoxLayout* sectionCard(QFrame* card, const char* name, QLabel** heading) {
    card->setObjectName(QString::fromLatin1(name));
    // The sheet is built from the object name, so the name has to be set first.
    card->setStyleSheet(theme::sectionStyle(card->objectName()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::kSpace24, theme::kSpace20, theme::kSpace24, theme::kSpace22);
    layout->setSpacing(theme::kSpace12);
    if (heading) {
        *heading = label(QString::fromLatin1(name) + QStringLiteral("Title"),
                         theme::sectionTitleStyle(), card);
        layout->addWidget(*heading);
    }
    return layout;
}

QLabel* label(const QString& name, const QString& style, QWidget* parent) {
    return ui::makeLabel(name, style, parent, Qt::PlainText);
}

QPushButton* button(const QString& name, const QString& style, QWidget* parent) {
    QPushButton* button = ui::makeButton(name, style, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* choice(const QString& name, QWidget* parent) {
    // The namespace is spelled out because the local variable `button` already hides the function
    // in its own initialiser.
    QPushButton* button = settings_ui::button(name, theme::choiceButtonStyle(), parent);
    button->setCheckable(true);
    return button;
}

QString captionStyle() {
    return theme::sheet(
        QStringLiteral("font-size: @fontCaption; font-weight: 600; color: @muted;"));
}

}  // namespace settings_ui
