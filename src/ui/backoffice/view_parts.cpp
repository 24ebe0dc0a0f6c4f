/*
 * Builds the shared pieces that back-office pages are put together from: page heads, notices,
 * cards, figure cards, tables, lists, pills, notes fields and a scrolling detail sheet. A Tone
 * becomes a pair of theme colour names, which go into a style sheet for label pills and notices or
 * become a QColor for pills painted by hand, so both kinds match. The card sheets select by object
 * name and do nothing on a widget that bears another name. Start-side alignment is worked out from
 * the application's layout direction, since Arabic runs the other way. DetailSheet keeps state
 * between calls and needs them in the order build, start, show.
 */
#include "ui/backoffice/view_parts.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/engine_state.h"
#include "i18n/i18n.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace bo {

namespace {

// Theme colour name for a tone's text. Grey leaves the switch and takes the return below it, as
// would a value outside the enum. A new tone needs a case here and in backgroundToken, or it is
// drawn as grey.
const char* inkToken(Tone tone) {
    switch (tone) {
        case Tone::Ok: return "paidInk";
        case Tone::Warning: return "pending";
        case Tone::Error: return "error";
        case Tone::Info: return "info";
        case Tone::Accent: return "accentStrong";
        case Tone::Grey: break;
    }
    return "quiet";
}

const char* backgroundToken(Tone tone) {
    switch (tone) {
        case Tone::Ok: return "paidBg";
        case Tone::Warning: return "pendingBg";
        case Tone::Error: return "errorBg";
        case Tone::Info: return "infoBg";
        case Tone::Accent: return "accentSoft";
        case Tone::Grey: break;
    }
    return "divider";
}

// The names go in before theme::sheet reads the text, so Tone::Ok hands it "background: @paidBg;
// color: @paidInk". Resolving first would leave it "@%1", which names no colour.
QString pillSheet(Tone tone) {
    return theme::sheet(QStringLiteral("border-radius: @radiusS; padding: @space2 @space10;"
                                       " font-size: @fontNote; font-weight: 600; background: @%1;"
                                       " color: @%2;")
                            .arg(QLatin1String(backgroundToken(tone)), QLatin1String(inkToken(tone))));
}

// Its minimum height is its text's height at its own width: asked again each
// time the width changes, and by every text change (QLabel updates its
// geometry then). It gives no height for width, so a layout above it sizes
// by that minimum and not by a guess at another width.
class FittingLabel : public QLabel {
public:
    using QLabel::QLabel;

    // This only keeps layouts from asking; heightForWidth() itself still works and is what the two
    // methods below measure with.
    bool hasHeightForWidth() const override { return false; }

    // Its lines at its width, neither fewer nor more than a width-less guess.
    QSize sizeHint() const override { return QSize(QLabel::sizeHint().width(), minimumSizeHint().height()); }

    // Takes the larger of QLabel's own minimum and the height the text needs at the present width.
    // With 20 as the minimum and three wrapped lines needing 54, it answers 54 and remembers it
    // for resizeEvent to compare with.
    QSize minimumSizeHint() const override {
        const QSize least = QLabel::minimumSizeHint();
        m_given = std::max(least.height(), heightForWidth(width()));
        return QSize(least.width(), m_given);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Layouts keep what they were told, maybe at another width (a new
        // label is first measured at the default width of a widget).
        if (m_given >= 0 && heightForWidth(width()) != m_given) updateGeometry();
    }

private:
    // The height last told to a layout, or -1 while none has asked; until then a resize has
    // nothing to correct. It is mutable because the const size hint writes it.
    mutable int m_given = -1;
};

// The value of a detail pane's fact. Its lines wrap at its column's width,
// which it never widens; a word with nowhere to break (an e-mail, an IBAN)
// wider than the column is cut. Placed at the column's start, a right-to-left
// pane would cut such a word at its beginning ("arta@correo…" for marta@…),
// so while one does not fit the text starts at the left and loses its end.
class FactValue : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The fit is judged again on a new size, font or direction, not when the text is set. addFact
    // therefore sets the text before the layout gives the label its width.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        place();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) place();
    }

private:
    // Measures the widest run without white space against the room inside the margins. A word of
    // 180 pixels in a column of 150 puts the text at the left; at exactly 150 it still fits and
    // keeps the start side.
    void place() {
        int widest = 0;
        for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, fontMetrics().horizontalAdvance(word));
        // AlignAbsolute makes left mean left: without it Qt mirrors the alignment in a
        // right-to-left pane, and the beginning of the word would be cut after all.
        if (widest > contentsRect().width())
            setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | Qt::AlignLeft);
        else
            alignStart(this);
    }
};

}  // namespace

// The button shows only a "×", so the translated word goes into the tooltip and the accessible
// name, where a screen reader finds it. Both are read once, when the button is made.
QPushButton* makeCloseButton(const QString& objectName, QWidget* parent) {
    auto* close = ui::makeButton(objectName, theme::choiceButtonStyle(), parent, QStringLiteral("×"));
    close->setToolTip(i18n::t("inv.close"));
    close->setAccessibleName(i18n::t("inv.close"));
    close->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    return close;
}

// The text is shortened first and then passed to ownDirectionRun, so the ellipsis is part of the
// run. The width is measured on the bare text.
QString elidedInOwnDirection(const QString& text, const QFontMetrics& metrics, int width) {
    return i18n::ownDirectionRun(metrics.elidedText(text, Qt::ElideRight, width));
}

QLabel* addFact(QGridLayout* facts, QWidget* parent, const QString& captionName, const QString& caption,
                const QString& valueName, const QString& value, const QString& valueStyle) {
    // A QGridLayout counts one row even when empty, so the first fact lands in row 1 and row 0
    // stays empty without height. After that each call gets the next free row.
    const int row = facts->rowCount();
    auto* captionLabel = ui::makeLabel(captionName, captionStyle(), parent, Qt::PlainText);
    captionLabel->setText(caption);
    auto* valueLabel = new FactValue(parent);
    valueLabel->setObjectName(valueName);
    valueLabel->setWordWrap(true);
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setStyleSheet(valueStyle);
    valueLabel->setText(value);
    // Ignored makes the layout disregard the label's preferred width, so a long value wraps inside
    // its column instead of pushing it wider.
    valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignStart(valueLabel);
    // The caption stays level with the first line when the value beside it wraps to several.
    facts->addWidget(captionLabel, row, 0, Qt::AlignTop);
    facts->addWidget(valueLabel, row, 1);
    return valueLabel;
}

// Plain text, so a "<" or "&" in the data appears as typed and is not read as markup. The same
// holds for the other labels made here.
QLabel* makeFittingLabel(const QString& objectName, const QString& style, QWidget* parent) {
    auto* label = new FittingLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

void setPageMargins(QBoxLayout* column) {
    column->setContentsMargins(theme::kSpace28, theme::kSpace20, theme::kSpace28, theme::kSpace20);
    column->setSpacing(theme::kSpace14);
}

// The view must not have a layout yet, since this installs one. Callers parent their widgets to
// the returned content and add them to the returned column; anything added to the view itself
// would not scroll.
ScrollingPage addScrollingPage(QWidget* view, const QString& name) {
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(view, theme::kSpace14, 0);
    scroll.area->setObjectName(name + QStringLiteral("Scroll"));
    // The selector limits the transparent background to the scroll area; a bare rule would pass
    // down to the widgets inside it.
    scroll.area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll.content->setObjectName(name + QStringLiteral("Content"));
    outer->addWidget(scroll.area);
    // Replaces the zero padding passed to scrollingColumn above, so scrolling pages and fixed ones
    // share the same margins.
    setPageMargins(scroll.column);
    return {scroll.content, scroll.column};
}

PageHead addPageHead(QWidget* page, QVBoxLayout* column) {
    auto* row = new QHBoxLayout();
    row->setSpacing(theme::kSpace14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(theme::kSpace4);
    QLabel* title = ui::makeLabel(
        QStringLiteral("pageTitle"),
        theme::sheet(QStringLiteral("font-size: @fontTitle; font-weight: 700; color: @ink;")), page,
        Qt::PlainText);
    QLabel* subtitle =
        ui::makeLabel(QStringLiteral("pageSubtitle"),
                      theme::sheet(QStringLiteral("font-size: @fontBody; color: @muted;")), page,
                      Qt::PlainText);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The stretch gives spare width to the texts, which keeps the actions at the far end of the
    // row. The actions layout is returned empty for the caller to fill.
    row->addLayout(texts, 1);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(theme::kSpace10);
    row->addLayout(actions);
    column->addLayout(row);
    return {title, subtitle, actions};
}

// The action may be null, and then the head has no button at first; further ones can still be
// added through the returned actions. The offline notice is not hidden here: PageTop::refresh
// decides on its visibility.
PageTop addPageTop(QWidget* page, QVBoxLayout* column, const QString& name, QPushButton* action) {
    const PageHead head = addPageHead(page, column);
    if (action) head.actions->addWidget(action);
    QLabel* offline = makeNotice(name + QStringLiteral("Offline"), Tone::Warning, page);
    column->addWidget(offline);
    return {head.title, head.subtitle, head.actions, offline};
}

// It is const because only the labels change, not the pointers held. All texts are set on each
// call, so calling it again after a language change is enough to translate the head.
void PageTop::refresh(const QString& titleText, const QString& subtitleText, const QString& offlineText,
                      bool offlineNow) const {
    title->setText(titleText);
    subtitle->setText(subtitleText);
    offline->setText(offlineText);
    offline->setVisible(offlineNow);
}

QLabel* addErrorNotice(QWidget* page, QVBoxLayout* column, const QString& name) {
    QLabel* notice = makeNotice(name + QStringLiteral("Error"), Tone::Error, page);
    column->addWidget(notice);
    return notice;
}

// An empty error both clears and hides the notice, so no coloured bar is left standing without
// text. Calling it with an empty string is also how a new notice starts out hidden.
void showError(QLabel* notice, const QString& error) {
    notice->setText(error);
    notice->setVisible(!error.isEmpty());
}

QLabel* makeNotice(const QString& objectName, Tone tone, QWidget* parent) {
    return ui::makeLabel(
        objectName,
        theme::sheet(QStringLiteral("border-radius: @radiusM; padding: @space10 @space14;"
                                    " font-size: @fontBody; background: @%1; color: @%2;")
                         .arg(QLatin1String(backgroundToken(tone)), QLatin1String(inkToken(tone)))),
        parent, Qt::PlainText);
}

QLabel* makePill(const QString& objectName, Tone tone, QWidget* parent) {
    auto* pill = new QLabel(parent);
    pill->setObjectName(objectName);
    pill->setTextFormat(Qt::PlainText);
    setPillTone(pill, tone);
    return pill;
}

// Replaces the label's whole style sheet, so a style the caller set on the pill before is lost.
void setPillTone(QLabel* pill, Tone tone) {
    pill->setStyleSheet(pillSheet(tone));
}

QColor toneInk(Tone tone) {
    return theme::color(QLatin1String(inkToken(tone)));
}

QColor toneBackground(Tone tone) {
    return theme::color(QLatin1String(backgroundToken(tone)));
}

namespace {

// The font comes by value, so the caller's is untouched and its family is kept. Size and weight
// must stay in step with pillSheet (DemiBold is its 600), or painted pills and label pills would
// differ.
QFont pillFont(QFont font) {
    font.setPixelSize(theme::kNotePx);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// Expects the row's plain font and applies the pill font itself. Padding counts on both sides: a
// text of 40 with a padding of 10 gives 60. paintPill uses the same sum, so space reserved with
// this fits what is painted.
int pillWidth(const QFont& font, const QString& text, int padding) {
    return QFontMetrics(pillFont(font)).horizontalAdvance(text) + 2 * padding;
}

// The end argument is the edge the pill leans on, where a row finishes in its reading direction.
// With end 300 and a width of 60, a left-to-right pill covers 240 to 299 and a right-to-left one
// 300 to 359. The returned rectangle lets the caller place what comes next to it.
QRect paintPill(QPainter* painter, const QRect& row, int end, bool rightToLeft,
                const QString& text, Tone tone, int padding) {
    const QFont font = pillFont(painter->font());
    const QFontMetrics metrics(font);
    const int width = pillWidth(painter->font(), text, padding);
    const int height = metrics.height() + 2 * theme::kSpace3;
    // Centres the pill in the row: a row of 48 and a pill of 20 leave 14 above. A pill taller than
    // its row sticks out evenly on both sides.
    const int top = row.top() + (row.height() - height) / 2;
    const QRect pill = rightToLeft ? QRect(end, top, width, height)
                                   : QRect(end - width, top, width, height);
    // Font, pen, brush and render hint are put back at the end, so a caller that goes on painting
    // the row keeps its own.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(toneBackground(tone));
    painter->drawRoundedRect(pill, theme::kSpace10, theme::kSpace10);
    painter->setFont(font);
    painter->setPen(toneInk(tone));
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
    return pill;
}

}  // namespace bo

namespace bo {

CardBox makeCardBox(const QString& name, QWidget* parent) {
    QWidget* box = ui::makeBox(name, parent);
    // Makes a plain widget draw the background and border its style sheet gives it.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(cardStyle(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::kSpace18, theme::kSpace14, theme::kSpace18, theme::kSpace14);
    QLabel* title = ui::makeLabel(name + QStringLiteral("Title"), theme::sectionTitleStyle(), box, Qt::PlainText);
    column->addWidget(title);
    return {box, column, title};
}

// The side is fixed for the direction in force now, so a label that outlives a change of direction
// needs this called again; FactValue does so itself. AlignAbsolute is needed because Qt would
// otherwise mirror AlignRight back to the left in a right-to-left layout.
void alignStart(QLabel* label) {
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

QString primaryButtonStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { background: @accent; color: @onAccent; border: none; border-radius: @radiusM;"
        " font-size: @fontBody; font-weight: 600; padding: 0 @space20; min-height: @touch; }"
        "QPushButton:pressed { background: @accentStrong; }"
        "QPushButton:disabled { background: @lineSoft; color: @disabledInk; }"));
}

QPushButton* makePrimaryButton(const QString& objectName, const QString& symbol, QWidget* parent) {
    QPushButton* button = ui::makeButton(objectName, primaryButtonStyle(), parent);
    // The symbol is a pixmap coloured once, here. The pressed and disabled colours of the sheet
    // reach the text and background only.
    button->setIcon(icons::pixmap(symbol, theme::kLinkSymbol, theme::color(QStringLiteral("onAccent"))));
    return button;
}

// The table does not take ownership of the model, which must be kept alive elsewhere. Rows are for
// reading: they can't be selected or focused. Their height is fixed, so wrapping is off, as a
// second line would have no room.
QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, int rowHeight, TableFrame frame,
                      QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The frame part carries theme names of its own, so it is put into the sheet before
    // theme::sheet resolves them.
    const QString box = frame == TableFrame::Own
                            ? QStringLiteral("border: @hairline solid @lineSoft; border-radius: @radiusM;")
                            : QStringLiteral("border: none;");
    table->setStyleSheet(theme::sheet(
        QStringLiteral("QTableView { background: @surface; %1 font-size: @fontBody; color: @ink; }"
                       "QHeaderView::section { background: @raised; border: none; padding: @space6 @space12;"
                       " font-size: @fontCaption; font-weight: 600; color: @muted; }")
            .arg(box)));
    return table;
}

QListView* makeList(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
    auto* list = new QListView(parent);
    list->setObjectName(objectName);
    list->setModel(model);
    // The view measures one row and uses its size for them all, which keeps long lists fast; the
    // delegate must therefore give every row the same size.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setStyleSheet(theme::sheet(QStringLiteral(
        "QListView { background: @surface; border: @hairline solid @lineSoft; border-radius: @radiusM; }")));
    return list;
}

// The name must be exactly the widget's object name; it also keeps the border off the labels
// inside. The ":pressed" rule matters for a CardButton, which reports that state when it paints; a
// plain box never matches it.
QString cardStyle(const QString& objectName) {
    return theme::sheet(QStringLiteral("#%1 { background: @surface; border: @hairline solid @lineSoft;"
                                       " border-radius: @radiusCard; text-align: left; }"
                                       "#%1:pressed { background: @accentSoft; }")
                            .arg(objectName));
}

QPlainTextEdit* makeNotesField(const QString& objectName, int most, QWidget* parent) {
    auto* notes = new QPlainTextEdit(parent);
    notes->setObjectName(objectName);
    notes->setFixedHeight(theme::kTouchTarget * 2);
    notes->setStyleSheet(theme::sheet(QStringLiteral(
        "QPlainTextEdit { font-size: @fontBody; border: @stroke solid @line; border-radius: @radiusM;"
        " background: @surface; padding: @space6; }")));
    // Setting the text emits textChanged again, but the cut text is no longer over the limit, so
    // the inner call does nothing. With a limit of 500, a paste that makes 520 is cut to 500 and
    // the second round stops there. The length counts UTF-16 units, so an emoji takes two or more.
    QObject::connect(notes, &QPlainTextEdit::textChanged, notes, [notes, most] {
        if (notes->toPlainText().size() > most) {
            notes->setPlainText(notes->toPlainText().left(most));
            // setPlainText puts the cursor back at the beginning; without this the next key would
            // type in front of the notes.
            notes->moveCursor(QTextCursor::End);
        }
    });
    return notes;
}

QString captionStyle() {
    return theme::sheet(QStringLiteral("font-size: @fontCaption; color: @muted; font-weight: 600;"));
}

QString figureStyle() {
    return theme::sheet(QStringLiteral("font-size: @fontFigure; color: @figure; font-weight: 700;"));
}

QString noteStyle() {
    return theme::sheet(QStringLiteral("font-size: @fontNote; color: @subtle;"));
}

}  // namespace bo

namespace bo {

// Call once, before start or show, which both use the column set here. The pane must not have a
// layout yet.
void DetailSheet::build(QWidget* pane) {
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(pane, theme::kSpace10, theme::kSpace12);
    // With no sideways scrolling, content must wrap or be cut to the pane's width, as the values
    // from addFact are.
    scroll.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll.area);
    m_area = scroll.area;
    m_column = scroll.column;
    // The stretch stays last: show puts the sheet in front of it, which holds a short sheet at the
    // top of the pane.
    m_column->addStretch(1);
}

// Throws away the sheet before and returns the layout of a new, empty one. The new sheet is not in
// the column until show is called, so the caller can fill it without the pane being laid out at
// each step.
QVBoxLayout* DetailSheet::start(const QString& name) {
    if (m_sheet) {
        // Hidden first, because a widget without a parent is a window of its own. Losing the
        // parent takes it out of the column at once, while deleteLater waits for the event loop:
        // the call may come from a button inside this very sheet.
        m_sheet->hide();
        m_sheet->setParent(nullptr);
        m_sheet->deleteLater();
    }
    m_sheet = ui::makeBox(name, m_column->parentWidget());
    auto* sheet = new QVBoxLayout(m_sheet);
    // A gap on the start side as well: in Arabic the scroll bar stands on the left.
    sheet->setContentsMargins(theme::kSpace12, 0, 0, 0);
    sheet->setSpacing(theme::kSpace10);
    return sheet;
}

// Needs a sheet from start. The explicit show is required because a child added to a pane already
// on screen stays hidden otherwise.
void DetailSheet::show() {
    m_column->insertWidget(0, m_sheet);
    m_sheet->show();
}

// Draws only the box from the style sheet; the card's contents are child widgets and paint
// themselves on top.
void CardButton::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    // initFrom knows nothing of a button's states: without them a style
    // sheet's ":checked" and ":pressed" never match and a chosen card looks
    // like the others.
    if (isCheckable()) option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown()) option.state |= QStyle::State_Sunken;
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// The card is as large as its contents ask for; without a layout the button's own hint stands.
QSize CardButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize CardButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

}  // namespace bo

namespace bo {

// Falls back to "eur" when there is no fiscal data, when the rules are not an object, or when the
// code is not a string.
std::string storeCurrency(const EngineState& state) {
    if (state.fiscal && state.fiscal->rules.is_object()) {
        // The default is a Json and not a string so that a null or a number comes back as it is
        // and fails the test below; asking for a string directly would throw on it. value() also
        // throws on anything but an object, hence the check above.
        const Json code = state.fiscal->rules.value("currency_code", Json("eur"));
        if (code.is_string()) return code.get<std::string>();
    }
    return "eur";
}

}  // namespace bo

namespace bo {

// The box comes from the caller, with no layout yet and with this same name as its object name:
// the name is not set here, and the card sheet finds the box by it.
FigureCard makeFigureCard(const QString& name, QWidget* box) {
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(cardStyle(name));
    box->setMinimumHeight(theme::kTouchTarget * 2);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(theme::kSpace16, theme::kSpace12, theme::kSpace16, theme::kSpace12);
    layout->setSpacing(theme::kSpace4);
    FigureCard card{box, ui::makeLabel(name + QStringLiteral("Caption"), captionStyle(), box, Qt::PlainText),
                    ui::makeLabel(name + QStringLiteral("Value"), figureStyle(), box, Qt::PlainText),
                    ui::makeLabel(name + QStringLiteral("Note"), noteStyle(), box, Qt::PlainText)};
    for (QLabel* label : {card.caption, card.value, card.note}) {
        // Lets clicks on the texts through to the box, so a card that is a button reacts over its
        // whole surface.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return card;
}

// Replaces the sheet from makeFigureCard, including its ":pressed" rule, so a dark card looks the
// same while held down. Call it after makeFigureCard, which would otherwise put the light colours
// back.
void makeDark(const FigureCard& card) {
    card.box->setStyleSheet(theme::sheet(QStringLiteral("#%1 { background: @figure; border: @hairline solid @figure; border-radius: @radiusCard; }")
                                             .arg(card.box->objectName())));
    card.caption->setStyleSheet(theme::sheet(QStringLiteral("font-size: @fontCaption; color: @lineCool; font-weight: 600;")));
    card.value->setStyleSheet(theme::sheet(QStringLiteral("font-size: @fontFigure; color: @onAccent; font-weight: 700;")));
    card.note->setStyleSheet(theme::sheet(QStringLiteral("font-size: @fontNote; color: @faint;")));
    // A second sheet on a box not yet shown is not drawn until it is polished again.
    card.box->style()->unpolish(card.box);
    card.box->style()->polish(card.box);
}

void setCompact(const FigureCard& card, bool compact) {
    // The state is kept as a property on the box, since the card itself only holds pointers. A
    // property never set reads as false, so a new card counts as full size and a first call with
    // false changes nothing.
    if (card.box->property("compact").toBool() == compact) return;
    card.box->setProperty("compact", compact);
    card.box->setMinimumHeight(compact ? theme::kTouchTarget : theme::kTouchTarget * 2);
    if (auto* layout = qobject_cast<QVBoxLayout*>(card.box->layout())) {
        // The full-size margins and spacing repeat those of makeFigureCard; change them in both
        // places, or a card that was compact once will not return to its first look.
        layout->setContentsMargins(theme::kSpace16, compact ? theme::kSpace6 : theme::kSpace12, theme::kSpace16,
                                   compact ? theme::kSpace6 : theme::kSpace12);
        layout->setSpacing(compact ? 0 : theme::kSpace4);
    }
    card.note->setVisible(!compact);
}

}  // namespace bo

namespace bo {

// The match is exact and minds the case: "ok" gives Ok, while "OK", an empty name and even "info"
// or "accent" give Grey.
Tone toneNamed(const QString& name) {
    if (name == QLatin1String("ok")) return Tone::Ok;
    if (name == QLatin1String("warning")) return Tone::Warning;
    if (name == QLatin1String("error")) return Tone::Error;
    return Tone::Grey;
}

}  // namespace bo
