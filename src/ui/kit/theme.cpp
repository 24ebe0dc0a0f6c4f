#include "ui/kit/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

#include <vector>

// The resources of the widget library live in a static library, whose
// registration code the linker drops unless something calls it.
static void initResources() {
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // `theme` to link.
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(symbols);
}

namespace theme {

namespace {

// Every token a style sheet may name, with the value it stands for.
struct Token {
    // Written without the `@`, in letters and digits only, since sheet() ends a name at the first
    // other character.
    QString name;
    // The text put into the sheet as it stands, unit included: "16px", "#2563eb".
    QString value;
};

QString px(int pixels) {
    return QStringLiteral("%1px").arg(pixels);
}

const std::vector<Token>& tokens() {
    static const std::vector<Token> all = [] {
        std::vector<Token> t = {
            // Text, from the strongest to the faintest.
            {"ink", kInk},
            {"figure", "#0f172a"},  // prices and amounts
            {"inkSoft", kInkSoft},
            {"body", kBody},
            {"muted", kMuted},
            {"quiet", "#475569"},
            {"slate", "#334155"},
            {"hint", "#64748b"},
            {"subtle", kSubtle},
            {"faint", "#94a3b8"},
            {"disabledInk", "#9ca3af"},
            // Lines and surfaces.
            {"line", kLine},
            {"lineSoft", "#e5e7eb"},
            {"lineField", "#c9ced6"},
            {"lineCool", "#cbd5e1"},
            {"lineCoolSoft", "#e2e8f0"},
            {"divider", "#f1f5f9"},
            {"surface", kSurface},
            {"onAccent", "white"},
            {"raised", "#f9fafb"},
            {"coolSurface", "#f8fafc"},
            {"canvas", kCanvas},
            {"pressed", "#e5e7eb"},
            // The accent: chosen, focused, the main action.
            {"accent", kAccent},
            {"accentStrong", "#1d4ed8"},
            {"accentDeep", "#1e3a8a"},
            {"accentSoft", "#eff6ff"},
            {"accentPressed", "#dbeafe"},
            {"accentFaded", "#93c5fd"},
            {"accentFadedInk", "#60a5fa"},
            {"accentFadedLine", "#bfdbfe"},
            {"info", "#1e40af"},
            {"infoBg", "#dbeafe"},
            {"notice", "#075985"},
            {"noticeBg", "#e0f2fe"},
            {"initials", "#3730a3"},
            {"initialsBg", "#e0e7ff"},
            // Errors and what cannot be undone.
            {"error", kError},
            {"errorBg", kErrorBg},
            {"errorStrong", "#991b1b"},
            {"danger", kDanger},
            {"dangerPressed", kError},
            {"dangerFaded", "#fca5a5"},
            // Something waiting, a warning.
            {"pending", kPending},
            {"pendingBg", kPendingBg},
            {"warning", kWarning},
            {"warningInk", "#78350f"},
            {"warningLine", "#d97706"},
            {"warningPressed", "#fde68a"},
            {"warningFadedInk", "#d6b98c"},
            {"warningFadedLine", "#f3d9a4"},
            {"warningSurface", "#fffbeb"},
            {"offline", kOffline},
            {"warningIcon", kWarningIcon},
            // Money taken, connected.
            {"paid", kPaid},
            {"paidStrong", "#15803d"},
            {"paidInk", kPaidInk},
            {"paidBg", kPaidBg},
            {"online", kOnline},
            // The rail.
            {"rail", kRail},
            {"railIcon", kRailIcon},
            {"railCurrentIcon", kRailCurrentIcon},
            {"railHover", "rgba(255,255,255,0.08)"},
            {"railDisabled", "rgba(203,213,225,0.35)"},
            {"railSeparator", "rgba(255,255,255,0.15)"},
            // The page behind an open modal.
            {"scrim", "rgba(15,23,42,0.45)"},
            // Under a raised card, at its edge.
            {"shadow", "rgba(15,23,42,0.40)"},
            // Font steps.
            {"fontBadge", px(11)},
            {"fontNote", px(kNotePx)},
            {"fontCaption", px(kCaptionPx)},
            {"fontBody", px(kBaseTextPx)},
            {"fontLead", px(17)},
            {"fontControl", px(18)},
            {"fontNotice", px(19)},
            {"fontSection", px(kSectionPx)},
            {"fontHeading", px(22)},
            {"fontFigure", px(24)},
            {"fontTitle", px(kTitlePx)},
            {"fontScreenTitle", px(28)},
            {"fontTotal", px(30)},
            {"fontWelcome", px(32)},
            {"fontAmount", px(40)},
            {"fontHero", px(44)},
            // Radii: of a status dot, of a bar, of a badge, of controls, of
            // cards, and of round buttons (half their height).
            {"radiusDot", px(kRadiusDot)},
            {"radiusBar", px(kRadiusBar)},
            {"radiusBadge", px(9)},
            {"radiusS", px(10)},
            {"radiusM", px(12)},
            {"radiusL", px(14)},
            {"radiusCard", px(16)},
            {"radiusPill", px(kRadiusPill)},
            {"radiusRound", px(24)},
            {"radiusClose", px(26)},
            // Heights of controls: a badge, the touch target and the larger
            // ones for the main actions and keypads, a product tile.
            {"badgeHeight", px(18)},
            {"touch", px(kTouchTarget)},
            {"fieldHeight", px(kFieldHeight)},
            {"touchL", px(kTouchL)},
            {"touchXl", px(kTouchXl)},
            {"touchXxl", px(kTouchXxl)},
            {"touchKey", px(kTouchKey)},
            {"tileHeight", px(184)},
            // Line widths: a hairline, a control's border, a focus ring.
            {"hairline", px(kHairline)},
            {"stroke", px(2)},
            {"ring", px(3)},
            // Check box indicators and scroll bars, sized for a finger.
            {"indicator", px(24)},
            {"scrollBar", px(16)},
            // The arrow of a drop-down list.
            {"dropDown", px(40)},
            {"dropArrow", px(16)},
            // The rail's buttons.
            {"railButton", px(kRailButton)},
        };
        // The spacing steps of paddings and gaps.
        for (const int step : kSpaceSteps) {
            t.push_back({QStringLiteral("space%1").arg(step), px(step)});
        }
        return t;
    }();
    return all;
}

// The match is exact, including case, and the first entry wins, so a second token of the same name
// would never be reached. Answers null for an unknown name.
const QString* lookup(QStringView name) {
    for (const Token& token : tokens()) {
        if (name == token.name) return &token.value;
    }
    return nullptr;
}

// Resource paths, readable only once initResources() has run.
const char* const kFontFiles[] = {
    ":/fonts/Inter-Regular.otf",          ":/fonts/Inter-Medium.otf",
    ":/fonts/Inter-SemiBold.otf",         ":/fonts/Inter-Bold.otf",
    ":/fonts/NotoSansArabic-Regular.ttf", ":/fonts/NotoSansArabic-Bold.ttf",
};

QString styleSheet() {
    // Only sizes and spacing here: each screen's own sheet adds its colours
    // and states, written with the theme's tokens. The one exception is the
    // open list of a drop-down: a screen that gives its drop-down a background
    // would otherwise get the chosen entry drawn white on white, an empty row.
    return sheet(QStringLiteral(
        "QComboBox QAbstractItemView { background: @surface; color: @ink;"
        " selection-background-color: @accentSoft; selection-color: @accentStrong; outline: 0; }"
        "QPushButton, QToolButton { min-height: @touch; padding: 0 @space18; }"
        "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {"
        " min-height: @fieldHeight; padding: 0 @space10; }"
        "QCheckBox, QRadioButton { min-height: @fieldHeight; spacing: @space12; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: @indicator; height: @indicator; }"
        "QScrollBar:vertical { width: @scrollBar; } QScrollBar:horizontal { height: @scrollBar; "
        "}"));
}

}  // namespace

// Copies the source piece by piece, swapping each token for its value. In "padding: 0 @space12;"
// the sign is at 11 and the name ends at 19: "padding: 0 " is copied, "12px" is added, and the ";"
// follows as the rest. Values are not scanned again, so a token cannot refer to another token.
QString sheet(const QString& source) {
    QString result;
    // The 64 extra characters are only a margin for values longer than their names; the string
    // still grows if they run out.
    result.reserve(source.size() + 64);
    qsizetype at = 0;
    while (at < source.size()) {
        const qsizetype sign = source.indexOf(QLatin1Char('@'), at);
        if (sign < 0) break;
        // The name runs as far as letters and digits go, so "@touchL" is never taken for "@touch"
        // followed by an L. A lone `@` gives an empty name, which is reported and kept like any
        // unknown one.
        qsizetype end = sign + 1;
        while (end < source.size() && source.at(end).isLetterOrNumber()) ++end;
        result += QStringView(source).mid(at, sign - at);
        const QStringView name = QStringView(source).mid(sign + 1, end - sign - 1);
        if (const QString* value = lookup(name)) {
            result += *value;
        } else {
            qWarning("theme: no token named @%s", qPrintable(name.toString()));
            result += QStringView(source).mid(sign, end - sign);
        }
        // `end` is at least one past the sign, so the loop moves forward even when the name is
        // empty or unknown.
        at = end;
    }
    // The text after the last token, or the whole source when it has none.
    result += QStringView(source).mid(at);
    return result;
}

QColor color(const QString& token) {
    const QString* value = lookup(token);
    if (!value) return QColor();
    // The sheets' "rgba(r,g,b,alpha)", which QColor does not read itself.
    if (value->startsWith(QStringLiteral("rgba(")) && value->endsWith(u')')) {
        const QStringList parts = value->mid(5, value->size() - 6).split(u',');
        if (parts.size() != 4) return QColor();
        QColor rgba(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(),
                    parts[2].trimmed().toInt());
        rgba.setAlphaF(parts[3].trimmed().toFloat());
        return rgba;
    }
    return QColor::fromString(*value);
}

// The tokens are filled in before the object name, so a name containing `@` is not taken for a
// token. For "totals" the result starts "#totals { background: #ffffff; border: 1px solid
// #e5e7eb;".
QString sectionStyle(const QString& objectName) {
    return sheet(QStringLiteral("#%1 { background: @surface; border: @hairline solid @lineSoft; "
                                "border-radius: @radiusCard; }"))
        .arg(objectName);
}

QString sectionTitleStyle() {
    return sheet(QStringLiteral("font-size: @fontSection; font-weight: 700; color: @ink;"));
}

// The order of the rules matters: where two apply with equal weight the later one wins, so a
// chosen button still shows the pressed background under the finger, and a disabled one loses its
// accent ink and border. The checked look needs buttons that the caller has made checkable.
QString choiceButtonStyle() {
    return sheet(QStringLiteral(
        "QPushButton { font-size: @fontBody; background: @surface; border: @stroke solid @line;"
        " border-radius: @radiusM; padding: 0 @space18; color: @inkSoft; min-height: @touchL; }"
        "QPushButton:checked { background: @accentSoft; border-color: @accent; color: "
        "@accentStrong;"
        " font-weight: 600; }"
        "QPushButton:pressed { background: @accentPressed; }"
        "QPushButton:disabled { color: @disabledInk; border-color: @lineSoft; }"));
}

QString fieldStyle() {
    return sheet(
        QStringLiteral("QLineEdit, QComboBox { font-size: @fontLead; border: @stroke solid @line; "
                       "border-radius: @radiusM;"
                       " padding: 0 @space12; background: @surface; min-height: @touch; }"
                       "QLineEdit:focus, QComboBox:focus { border-color: @accent; }"
                       // The arrow's button inside the rounded border, without the
                       // platform style's frame of its own, which stood over the border.
                       "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                       " width: @dropDown; border: none; }"
                       "QComboBox::down-arrow { image: url(:/symbols/pan-down-symbolic.svg);"
                       " width: @dropArrow; height: @dropArrow; }"));
}

// The work runs on the first call only, which must come after the application object exists. A
// font that fails is reported and skipped and not tried again later, so the list may be short or
// even empty.
QStringList registerFonts() {
    static const QStringList families = [] {
        // Has to come before the loop: until the resources are registered, none of the font paths
        // can be opened.
        initResources();
        QStringList loaded;
        for (const char* file : kFontFiles) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0) {
                qWarning("theme: font %s could not be loaded", file);
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                // Several weights of one typeface can report the same family, which is listed
                // once.
                if (!loaded.contains(family)) loaded.append(family);
            }
        }
        return loaded;
    }();
    return families;
}

// Fixed names, independent of what registerFonts() managed to load; they must match the family
// names inside the font files.
QStringList fontFamilies() {
    return {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")};
}

void apply(QApplication& app) {
    registerFonts();
    // create() answers null when the style is not available, and the current one then stays.
    // Otherwise the application takes ownership of the new style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QFont font(fontFamilies().first());
    font.setFamilies(fontFamilies());
    // Set in pixels, so the default text matches "@fontBody" (16px) whatever the screen's DPI.
    font.setPixelSize(kBaseTextPx);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
    // The base sheet only gives defaults: a sheet set on a widget itself overrides it where both
    // name the same property.
    app.setStyleSheet(styleSheet());
}

}  // namespace theme
