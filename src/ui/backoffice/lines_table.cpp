/*
 * Turns a document's JSON lines into a read-only grid of labels, with headings in row 0 and one
 * row per line below. The first column stacks the description over a composed detail text, and the
 * other three hold the figures. Amounts go through documentMoney, which reads the currency from
 * the document itself, so a line carries no currency of its own.
 */
#include "ui/backoffice/lines_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace bo {

using backoffice::numberOf;
using backoffice::textOf;

namespace {

QString number(double value) {
    return i18n::interfaceLocale().toString(value);
}

}  // namespace

QString documentMoney(double amount, const Json& document) {
    // Lowercased before formatting, so "EUR" and "eur" give the same result.
    const QString currency = textOf(document, "currency_code").toLower();
    return i18n::leftToRightRun(selling::formatMoney(amount, currency.isEmpty() ? "eur" : currency.toStdString()));
}

QWidget* makeLinesTable(const QString& name, const Json& document, QWidget* parent, bool withSku) {
    auto* box = ui::makeBox(name, parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme::kSpace10);
    const char* heads[] = {"inv.concept", "inv.qty", "inv.price", "inv.amount"};
    for (int c = 0; c < 4; ++c) {
        auto* head = ui::makeLabel(name + QStringLiteral("Head"), captionStyle(), box, Qt::PlainText);
        head->setText(i18n::t(heads[c]));
        grid->addWidget(head, 0, c, c == 0 ? Qt::AlignLeading : Qt::AlignTrailing);
    }
    // The line labels are named after the table without its plural: "documentLine", "purchaseLine".
    const QString item = name.endsWith(u's') ? name.chopped(1) : name;
    int row = 1;
    // A document that is not an object, or whose "lines" is not an array, gives a table with
    // headings only.
    const Json lines = document.is_object() ? document.value("lines", Json::array()) : Json::array();
    for (const Json& line : lines.is_array() ? lines : Json::array()) {
        QString under;
        // With SKU "A1", a tax rate of 21 and a discount of 10, the detail reads "A1 · 21 % · −10
        // %"; without a SKU or discount it is just "21 %".
        if (withSku && !textOf(line, "sku").isEmpty()) under = textOf(line, "sku") + QStringLiteral(" · ");
        under += number(numberOf(line, "tax_rate")) + QStringLiteral(" %");
        if (numberOf(line, "discount_percent") > 0)
            under += QStringLiteral(" · −") + number(numberOf(line, "discount_percent")) + QStringLiteral(" %");
        // Its two lines or more (a long concept wraps) keep their height in the row.
        auto* described = makeFittingLabel(item, QString(), box);
        described->setText(textOf(line, "description") + QStringLiteral("\n") + under);
        // Ignoring the width hint keeps a long description from widening the grid; the column
        // takes what the figures leave, through its stretch below.
        described->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(described, row, 0);
        const QString cells[] = {number(numberOf(line, "quantity")), documentMoney(numberOf(line, "unit_price"), document),
                                 documentMoney(numberOf(line, "amount"), document)};
        for (int c = 0; c < 3; ++c) {
            auto* cell = ui::makeLabel(item + QStringLiteral("Cell"), QString(), box, Qt::PlainText);
            cell->setWordWrap(false);
            cell->setText(cells[c]);
            grid->addWidget(cell, row, c + 1, Qt::AlignTrailing | Qt::AlignTop);
        }
        ++row;
    }
    grid->setColumnStretch(0, 1);
    return box;
}

}  // namespace bo
