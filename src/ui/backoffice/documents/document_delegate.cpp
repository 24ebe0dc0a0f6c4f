/*
 * Draws a document row in two steps: layRow measures the texts and hands out rectangles, then
 * paint reads the model's roles, asks for that layout and draws into it. The amount and the state
 * pill are held at the end edge, while number, date, customer and kind are placed from the start
 * edge. Both steps take the cell fonts from weighted, so a text is measured in the weight it is
 * drawn in; changing a weight in one place means changing it in the other. layRow already mirrors
 * the rectangles for right-to-left rows.
 */
#include "ui/backoffice/documents/document_delegate.h"

#include <QDate>
#include <QPainter>
#include <algorithm>

#include "backoffice/documents/document_model.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/theme.h"

using documents::DocumentModel;

QString DocumentDelegate::drawnText(Column column, const QString& text) {
    switch (column) {
        case Column::Number:
        case Column::Amount: return i18n::leftToRightRun(text);
        case Column::Customer: return i18n::ownDirectionRun(text);
        case Column::Date:
        case Column::Kind: break;
    }
    return text;
}

namespace {

// The state pills hug their word: the row's room goes to the texts.
constexpr int kPillPadding = theme::kSpace6;

QFont weighted(QFont font, QFont::Weight weight) {
    font.setPixelSize(theme::kBaseTextPx);
    font.setWeight(weight);
    return font;
}

// The widest of `texts`, with a pixel to spare: advances are rounded, and a
// text given exactly its rounded width may still be cut when drawn.
int widest(const QFontMetrics& metrics, std::initializer_list<QString> texts) {
    int width = 0;
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text) + 1);
    return width;
}

}  // namespace

DocumentDelegate::Row DocumentDelegate::layRow(const QRect& inner, bool rightToLeft, const QFont& font, const Texts& texts,
                                               bool showKind) {
    const QFontMetrics bold(weighted(font, QFont::Bold));
    const QFontMetrics strong(weighted(font, QFont::DemiBold));
    const QFontMetrics plain(weighted(font, QFont::Normal));
    // Slots measured on samples, so that rows line up: an amount of three
    // figures in the row's currency, either state, a number with its year or
    // the draft's text, a date late in the year as the list writes it.
    const QString currency = texts.amount.mid(texts.amount.lastIndexOf(u' '));
    const int amountWidth = widest(strong, {texts.amount, QStringLiteral("-000,00") + currency});
    const int pillSlot = std::max({bo::pillWidth(font, texts.state, kPillPadding),
                                   bo::pillWidth(font, i18n::t("inv.status.draft"), kPillPadding),
                                   bo::pillWidth(font, i18n::t("inv.status.issued"), kPillPadding)});
    const int numberWidth = widest(bold, {texts.number, QStringLiteral("F0000-0000"), i18n::t("inv.no_number")});
    const int dateWidth =
        widest(plain, {texts.date, i18n::shortDate(QDate(2000, 12, 28), i18n::currentLanguage(), i18n::Year::TwoDigits)});

    Row row;
    row.amount = {QRect(rightToLeft ? inner.left() : inner.right() - amountWidth, inner.top(), amountWidth, inner.height()),
                  texts.amount};
    row.pillEnd = rightToLeft ? inner.left() + amountWidth + theme::kSpace14 : inner.right() - amountWidth - theme::kSpace14;
    row.pillSlot = pillSlot;
    // The room left for the four start-side cells once the amount, the pill slot and the gaps
    // beside them are taken off.
    const int columns = inner.width() - amountWidth - theme::kSpace14 - pillSlot - theme::kSpace8;

    int from = 0;  // from the start edge of the row
    // Each call takes the next cell and moves on by its width and a gap, so the calls must follow
    // the visual order. In a right-to-left row the cell's right edge lies at inner.right() - from,
    // which mirrors the same sequence.
    const auto place = [&](int width) {
        const QRect cell(rightToLeft ? inner.right() - from - width + 1 : inner.left() + from, inner.top(), width, inner.height());
        from += width + theme::kSpace8;
        return cell;
    };
    row.number = {place(numberWidth), texts.number};
    row.date = {place(dateWidth), texts.date};
    // The gap after the date is already in from. In a narrow row the difference can be negative,
    // hence the floor of 0.
    const int rest = std::max(0, columns - from);
    int kindWidth = 0;
    if (showKind) {
        const int kinds = widest(plain, {texts.kind, i18n::t("inv.kind.invoice"), i18n::t("inv.kind.simplified"),
                                         i18n::t("inv.kind.credit_note"), i18n::t("inv.kind.quote")});
        // A third of the room, or more while a name of a dozen letters still fits beside it.
        const int room = std::max(0, rest - theme::kSpace8);
        // With a room of 150 and an average character of 6 pixels, the choice is between 50 and
        // 150 - 72 = 78, so a kind needing 60 gets all of it and the customer keeps 90. With a
        // room of 60 it is 20 against -12, so the kind is cut to 20 and the customer has 40.
        kindWidth = std::min(kinds, std::max(room / 3, room - 12 * plain.averageCharWidth()));
    }
    const int customerWidth = std::max(0, rest - (showKind ? kindWidth + theme::kSpace8 : 0));
    row.customer = {place(customerWidth), plain.elidedText(texts.customer, Qt::ElideMiddle, customerWidth)};
    // Without the kind, its cell keeps the default empty rectangle, and paint passes over it.
    if (showKind) row.kind = {place(kindWidth), plain.elidedText(texts.kind, Qt::ElideRight, kindWidth)};
    return row;
}

QSize DocumentDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(theme::kTouchTarget * 8, theme::kTouchTarget);
}

void DocumentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool rtl = option.direction == Qt::RightToLeft;
    painter->save();
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rowRect = option.rect;
    const bool current = index.data(DocumentModel::CurrentRole).toBool();
    // The background goes down first, as it would cover the divider and the texts.
    painter->fillRect(rowRect, theme::color(current ? QStringLiteral("accentSoft") : QStringLiteral("surface")));
    painter->setPen(theme::color(QStringLiteral("divider")));
    painter->drawLine(rowRect.bottomLeft(), rowRect.bottomRight());

    const QRect inner = rowRect.adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
    const Texts texts{index.data(DocumentModel::NumberRole).toString(), index.data(DocumentModel::DateRole).toString(),
                      index.data(DocumentModel::CustomerRole).toString(), index.data(DocumentModel::KindRole).toString(),
                      index.data(DocumentModel::StateRole).toString(), index.data(DocumentModel::AmountRole).toString()};
    const Row row = layRow(inner, rtl, option.font, texts, m_showKind);

    // The amount at the end, then the state pill before it.
    painter->setFont(weighted(option.font, QFont::DemiBold));
    painter->setPen(theme::color(QStringLiteral("ink")));
    // The amount's rectangle is already mirrored and rtl picks the side, so AlignAbsolute stops
    // the painter from swapping left and right a second time.
    painter->drawText(row.amount.rect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                      drawnText(Column::Amount, row.amount.shown));
    const bool draft = index.data(DocumentModel::DraftRole).toBool();
    bo::paintPill(painter, inner, row.pillEnd, rtl, texts.state, draft ? bo::Tone::Grey : bo::Tone::Ok, kPillPadding);

    const std::pair<Column, const Cell*> cells[] = {
        {Column::Number, &row.number}, {Column::Date, &row.date}, {Column::Customer, &row.customer}, {Column::Kind, &row.kind}};
    for (const auto& [column, cell] : cells) {
        // Covers the hidden kind and a customer left without room in a narrow row.
        if (cell->rect.width() <= 0) continue;
        const bool number = column == Column::Number;
        painter->setFont(weighted(option.font, number ? QFont::Bold : QFont::Normal));
        painter->setPen(theme::color(number ? QStringLiteral("ink") : QStringLiteral("muted")));
        // Here AlignLeft is meant as the start edge: without AlignAbsolute the painter's layout
        // direction turns it into right alignment in a right-to-left row.
        painter->drawText(cell->rect, Qt::AlignLeft | Qt::AlignVCenter, drawnText(column, cell->shown));
    }
    painter->restore();
}
