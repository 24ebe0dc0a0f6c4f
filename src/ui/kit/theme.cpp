#include "ui/kit/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

// The resources of the widget library live in a static library, whose
// registration code the linker drops unless something calls it.
static void initResources() {
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(symbols);
}

namespace theme {

namespace {

const char* const kFontFiles[] = {
    ":/fonts/Inter-Regular.otf",          ":/fonts/Inter-Medium.otf",
    ":/fonts/Inter-SemiBold.otf",         ":/fonts/Inter-Bold.otf",
    ":/fonts/NotoSansArabic-Regular.ttf", ":/fonts/NotoSansArabic-Bold.ttf",
};

QString styleSheet() {
    // Only sizes and spacing: colours and states belong to each screen.
    return QStringLiteral(
               "QPushButton, QToolButton { min-height: %1px; padding: 0 18px; }"
               "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {"
               " min-height: %2px; padding: 0 10px; }"
               "QCheckBox, QRadioButton { min-height: %2px; spacing: 12px; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }"
               "QScrollBar:vertical { width: 16px; } QScrollBar:horizontal { height: 16px; }")
        .arg(kTouchTarget)
        .arg(kTouchTarget - 4);
}

}  // namespace

QString sectionStyle(const QString& objectName) {
    return QStringLiteral("#%1 { background: #ffffff; border: 1px solid #e5e7eb; border-radius: 16px; }")
        .arg(objectName);
}

QString sectionTitleStyle() {
    return QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(kSectionPx).arg(QLatin1String(kInk));
}

QString choiceButtonStyle() {
    return QStringLiteral(
               "QPushButton { font-size: 16px; background: #ffffff; border: 2px solid %1; border-radius: 12px;"
               " padding: 0 18px; color: #1f2937; min-height: %2px; }"
               "QPushButton:checked { background: #eff6ff; border-color: %3; color: #1d4ed8; font-weight: 600; }"
               "QPushButton:pressed { background: #dbeafe; }"
               "QPushButton:disabled { color: #9ca3af; border-color: #e5e7eb; }")
        .arg(QLatin1String(kLine))
        .arg(kTouchTarget + 4)
        .arg(QLatin1String(kAccent));
}

QString fieldStyle() {
    return QStringLiteral(
               "QLineEdit, QComboBox { font-size: 17px; border: 2px solid %1; border-radius: 12px;"
               " padding: 0 12px; background: #ffffff; min-height: %2px; }"
               "QLineEdit:focus, QComboBox:focus { border-color: %3; }")
        .arg(QLatin1String(kLine))
        .arg(kTouchTarget)
        .arg(QLatin1String(kAccent));
}

QStringList registerFonts() {
    static const QStringList families = [] {
        initResources();
        QStringList loaded;
        for (const char* file : kFontFiles) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0) {
                qWarning("theme: font %s could not be loaded", file);
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                if (!loaded.contains(family)) loaded.append(family);
            }
        }
        return loaded;
    }();
    return families;
}

QStringList fontFamilies() {
    return {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")};
}

void apply(QApplication& app) {
    registerFonts();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QFont font(fontFamilies().first());
    font.setFamilies(fontFamilies());
    font.setPixelSize(kBaseTextPx);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
    app.setStyleSheet(styleSheet());
}

}  // namespace theme
