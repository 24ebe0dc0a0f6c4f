#pragma once
// The pieces every back-office view is built from, so that they all look
// alike: the page head (title, subtitle, actions on the far side), the
// notice boxes (offline, an action's error), the pills of a state, and the
// colours their list delegates paint with.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <string>

#include "ui/kit/theme.h"

class QAbstractItemModel;
class QBoxLayout;
class QFontMetrics;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListView;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QScrollArea;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace bo {

// The tones of a pill or a note.
enum class Tone { Ok, Warning, Error, Info, Grey, Accent };

// The tone a model names in its tone role: "ok", "warning", "error"; any
// other name is grey.
Tone toneNamed(const QString& name);

struct PageHead {
    QLabel* title;
    QLabel* subtitle;
    QHBoxLayout* actions;  // buttons at the end of the head
};
// Adds the head to `column` of `page`; the labels are named "pageTitle" and "pageSubtitle".
PageHead addPageHead(QWidget* page, QVBoxLayout* column);

// The top of a view that needs the connection: the head, with the view's
// main action (when it has one) at its far side, and under it the notice
// that the till is offline, named `name` + "Offline".
struct PageTop {
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QHBoxLayout* actions = nullptr;
    QLabel* offline = nullptr;
    // Gives the head and the notice their texts; the notice shows while `offlineNow`.
    void refresh(const QString& titleText, const QString& subtitleText, const QString& offlineText,
                 bool offlineNow) const;
};
PageTop addPageTop(QWidget* page, QVBoxLayout* column, const QString& name, QPushButton* action = nullptr);
// The notice of what went wrong, named `name` + "Error", added next in `column`.
QLabel* addErrorNotice(QWidget* page, QVBoxLayout* column, const QString& name);
// Puts `error` in `notice`, shown only while there is one.
void showError(QLabel* notice, const QString& error);

// The margins and spacing of a back-office page.
void setPageMargins(QBoxLayout* column);

// A page that scrolls as a whole, filling `view`: the scroll area is named
// `name` + "Scroll" and its content `name` + "Content"; the column has the
// page margins.
struct ScrollingPage {
    QWidget* page;
    QVBoxLayout* column;
};
ScrollingPage addScrollingPage(QWidget* view, const QString& name);

// A wrapped label (as ui::makeLabel makes them) that never gets less height
// than its text needs at the width it was given. A page in a scroll area is
// as tall as its layout asks at the page's preferred width, not at the width
// it shows, so a narrower page squeezed its wrapped lines over each other;
// this label asks for its lines as a minimum, which no layout goes under.
QLabel* makeFittingLabel(const QString& objectName, const QString& style, QWidget* parent);

// A label styled as a notice box of `tone` (offline: Warning; an error: Error).
QLabel* makeNotice(const QString& objectName, Tone tone, QWidget* parent);
// A label styled as a small pill of `tone`.
QLabel* makePill(const QString& objectName, Tone tone, QWidget* parent);
void setPillTone(QLabel* pill, Tone tone);

// The text and background colours of `tone`, for delegates that paint pills.
QColor toneInk(Tone tone);
QColor toneBackground(Tone tone);
// Paints a pill holding `text` with its end edge at `end` (right, or left
// when `rightToLeft`), vertically centred in `row`; gives its rectangle.
// `padding` on either side of the text: a row short of room takes less.
QRect paintPill(QPainter* painter, const QRect& row, int end, bool rightToLeft,
                const QString& text, Tone tone, int padding = theme::kSpace10);
// The width paintPill gives a pill holding `text` when painting with `font`,
// for a row that keeps a slot for it.
int pillWidth(const QFont& font, const QString& text, int padding = theme::kSpace10);

}  // namespace bo

namespace bo {

// A white card holding a column with its section title (named `name` + "Title").
struct CardBox {
    QWidget* box;
    QVBoxLayout* column;
    QLabel* title;
};
CardBox makeCardBox(const QString& name, QWidget* parent);

// The main action of a view (a filled accent button) and a white card.
QString primaryButtonStyle();
// A main action with the symbol named `symbol` drawn in the accent's ink.
QPushButton* makePrimaryButton(const QString& objectName, const QString& symbol, QWidget* parent);

// A table that only shows rows: nothing to select or focus, no grid, no row
// numbers, rows of `rowHeight` and long texts cut rather than wrapped; in a
// frame of its own, or without one when a card already holds it.
enum class TableFrame { Own, None };
QTableView* makeTable(const QString& objectName, QAbstractItemModel* model, int rowHeight, TableFrame frame,
                      QWidget* parent);
// A list of records in a frame of its own, painted by the delegate its view
// gives it: uniform rows (a long list is laid out without measuring each),
// one of them chosen at a time, scrolled by the pixel.
QListView* makeList(const QString& objectName, QAbstractItemModel* model, QWidget* parent);
QString cardStyle(const QString& objectName);
// Puts a figure (an amount, a count: text that reads left to right) at the
// start side of its label in the interface's direction, as the words around it.
void alignStart(QLabel* label);

// The "×" that closes a detail pane or a form beside a list: a touch-sized
// square, named "inv.close" for the tooltip and for screen readers.
QPushButton* makeCloseButton(const QString& objectName, QWidget* parent);

// A list's line cut to `width`, read in its own direction with its ellipsis at
// its own end, whatever the list's direction: a Latin name in an Arabic list
// otherwise had its ellipsis before its first letter, and its punctuation moved.
QString elidedInOwnDirection(const QString& text, const QFontMetrics& metrics, int width);

// One row of a detail pane's facts: its caption (top of the row) and its
// value, which wraps, starts at its column's start and never widens the pane;
// a word with nowhere to break wider than the column (an e-mail) is cut at
// its end in either direction. Returns the value's label.
QLabel* addFact(QGridLayout* facts, QWidget* parent, const QString& captionName, const QString& caption,
                const QString& valueName, const QString& value, const QString& valueStyle = QString());

// A notes box two touch rows high that keeps at most `most` characters
// (what is typed or pasted beyond them is cut off).
QPlainTextEdit* makeNotesField(const QString& objectName, int most, QWidget* parent);

// A card's caption, its big figure, and its note.
QString captionStyle();
QString figureStyle();
QString noteStyle();

}  // namespace bo

namespace bo {

// A card that is pressed as a whole (a figure that opens its view): a button
// holding a layout of labels, drawn by its style sheet like the other cards.
// What a detail pane shows: a scrolling column holding one sheet at a time,
// replaced whole when another record is shown.
class DetailSheet {
public:
    // Fills `pane`, which has no layout yet, with the scrolling column.
    void build(QWidget* pane);
    // A new, empty sheet named `name`, not yet shown. The one shown before
    // leaves the widget tree at once (no lookup finds its buttons any more)
    // and is freed later, since the click being handled may be one of its own.
    QVBoxLayout* start(const QString& name);
    // Puts the sheet made by start() at the top of the column and shows it.
    void show();
    QScrollArea* area() const { return m_area; }

private:
    QScrollArea* m_area = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_sheet;
};

class CardButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace bo

struct EngineState;

namespace bo {

// A card of figures: its caption, its big figure and its note, in a column
// on `box` (a plain box, or a CardButton when the card is pressed).
struct FigureCard {
    QWidget* box;
    QLabel* caption;
    QLabel* value;
    QLabel* note;
};
FigureCard makeFigureCard(const QString& name, QWidget* box);
// Draws the card dark, for the one figure of a row that matters most.
void makeDark(const FigureCard& card);
// A compact card for a short window: tighter and without its note, so that
// a list under the cards keeps its room.
void setCompact(const FigureCard& card, bool compact);

}  // namespace bo

namespace bo {

// The store's currency code from its fiscal rules, "eur" until they are known.
std::string storeCurrency(const EngineState& state);

}  // namespace bo
