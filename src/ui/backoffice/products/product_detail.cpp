/*
 * Builds the pane for one item from the values in Shown: head, picture, pills, facts, a note and
 * the link to the web panel. Each show() starts a new sheet and fills it from top to bottom, so
 * nothing is updated in place; a changed item, picture, language or online state needs another
 * show(). The pane decides nothing itself: closing and opening the panel go out as signals. The
 * free functions at the top serve the sheet, and stockTone() also colours the pills of the list.
 */
#include "ui/backoffice/products/product_detail.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/products/product_model.h"
#include "backoffice/products/products.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

using backoffice::numberOf;
using backoffice::textOf;

namespace {

QString linkStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { color: @accentStrong; font-weight: 600; border: none; background: transparent; }"
        " QPushButton:disabled { color: @subtle; }"));
}

// Asks for a JSON true: a missing member reads as false, and a 1 or a "true" in quotes does not
// count. The object test comes first because value() throws on anything else.
bool flag(const Json& item, const char* member) {
    return item.is_object() && item.value(member, Json(false)) == Json(true);
}

// Tells a missing or null amount from zero: a store_price of 0 is a number and still gets its
// pill.
bool hasNumber(const Json& item, const char* member) {
    return item.is_object() && item.contains(member) && item[member].is_number();
}

}  // namespace

// There is no default, so a compiler can warn when a state is added. The delegate casts an int to
// this type; a value outside the cases ends at the Ok tone.
bo::Tone stockTone(products::StockState state) {
    switch (state) {
        case products::StockState::Service:
            return bo::Tone::Grey;
        case products::StockState::Out:
            return bo::Tone::Error;
        case products::StockState::Low:
            return bo::Tone::Warning;
        case products::StockState::Ok:
            break;
    }
    return bo::Tone::Ok;
}

QString productSection(const Json& item) {
    const QString product = textOf(item, "product_id");
    return product.isEmpty() ? QStringLiteral("products") : QStringLiteral("products/") + product;
}

ProductDetail::ProductDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productDetail"));
    m_sheets.build(this);
}

void ProductDetail::show(const Shown& shown) {
    QVBoxLayout* sheet = m_sheets.start(QStringLiteral("productSheet"));
    // The widget that carries the layout becomes the parent of the labels and buttons, so they
    // belong to this sheet.
    QWidget* content = sheet->parentWidget();
    const Json& item = shown.item;

    // Head: the code above the title, and the close button.
    auto* head = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    // Trimmed first, so that a code made of blanks counts as none, both in the head and in the
    // facts.
    const QString sku = textOf(item, "sku").trimmed();
    const QString ean = textOf(item, "ean").trimmed();
    auto* code = ui::makeLabel(QStringLiteral("productCode"), bo::captionStyle(), content, Qt::PlainText);
    // The head shows the SKU, or the EAN when there is no SKU. With neither it stays blank, while
    // the facts below show a dash.
    code->setText(i18n::leftToRightRun(sku.isEmpty() ? ean : sku));
    bo::alignStart(code);
    auto* title = ui::makeLabel(QStringLiteral("productTitle"),
                                theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content,
                                Qt::PlainText);
    title->setText(textOf(item, "title"));
    title->setWordWrap(true);
    names->addWidget(code);
    names->addWidget(title);
    head->addLayout(names, 1);
    auto* close = bo::makeCloseButton(QStringLiteral("inv.close"), content);
    connect(close, &QPushButton::clicked, this, &ProductDetail::closeRequested);
    head->addWidget(close, 0, Qt::AlignTop);
    sheet->addLayout(head);

    if (!shown.picture.isNull()) {
        auto* picture = new QLabel(content);
        picture->setObjectName(QStringLiteral("productPicture"));
        picture->setPixmap(shown.picture);
        sheet->addWidget(picture, 0, Qt::AlignLeading);
    }

    // Pills, one a line: side by side they would widen a narrow pane.
    auto* pills = new QVBoxLayout();
    pills->setSpacing(theme::kSpace6);
    auto pill = [&](const QString& objectName, const QString& text, bo::Tone tone) {
        auto* label = bo::makePill(objectName, tone, content);
        label->setText(text);
        pills->addWidget(label, 0, Qt::AlignLeading);
    };
    const products::StockState state = products::stockState(item);
    pill(QStringLiteral("productStock"), products::stockPillText(item), stockTone(state));
    if (flag(item, "weighed")) pill(QStringLiteral("productWeighed"), i18n::t("prod.weighed"), bo::Tone::Info);
    if (flag(item, "tracked")) pill(QStringLiteral("productSerial"), i18n::t("prod.serial"), bo::Tone::Info);
    if (hasNumber(item, "store_price"))
        pill(QStringLiteral("productStorePrice"), i18n::t("prod.store_price"), bo::Tone::Info);
    sheet->addLayout(pills);

    // Facts.
    auto* facts = new QGridLayout();
    facts->setHorizontalSpacing(theme::kSpace14);
    facts->setVerticalSpacing(theme::kSpace6);
    // Adds one line to the grid. An empty QGridLayout already counts one row, so the first fact
    // lands in row 1 and the next in row 2. The value is read as rich text, so callers must escape
    // whatever comes from the item; the caption is plain text.
    auto fact = [&](const QString& key, const QString& label, const QString& value) {
        const int row = facts->rowCount();
        auto* caption = ui::makeLabel(QStringLiteral("productFactLabel"), bo::captionStyle(), content, Qt::PlainText);
        caption->setText(label);
        auto* text = ui::makeLabel(QStringLiteral("productFact_") + key, QString(), content, Qt::RichText);
        text->setText(value);
        // The width the text would like is ignored, so a long value cannot widen the pane; it gets
        // what the stretch of column 1 leaves it.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bo::alignStart(text);
        facts->addWidget(caption, row, 0, Qt::AlignTop);
        facts->addWidget(text, row, 1);
    };
    const QString currency = textOf(item, "currency_code");
    // Escaped before the list price is added, since the span that follows has to stay markup.
    QString price = products::priceText(item).toHtmlEscaped();
    // The list price is added when both are numbers and it is the higher one: a price of 80 with a
    // list price of 100 shows both, while 100 with 100 shows the price alone.
    if (hasNumber(item, "price") && hasNumber(item, "list_price") &&
        numberOf(item, "list_price") > numberOf(item, "price")) {
        const QString list = selling::formatMoney(numberOf(item, "list_price"), currency.toStdString());
        price += QStringLiteral(" · <span style=\"%1\">%2</span>")
                     .arg(theme::sheet(QStringLiteral("font-size: @fontCaption; color: @muted;")), list.toHtmlEscaped());
    }
    fact(QStringLiteral("price"), i18n::t("prod.price"), i18n::leftToRightRun(price));
    fact(QStringLiteral("tax"), i18n::t("prod.tax"),
         i18n::leftToRightRun(QString::number(numberOf(item, "tax_rate")) + QStringLiteral(" %")));
    // A service has no count: its stock line says so in words, and the line of what is available
    // is left out.
    const bool service = state == products::StockState::Service;
    const auto quantity = [&](const char* member) {
        return i18n::leftToRightRun(
                   products::quantityText(item, static_cast<long long>(numberOf(item, member))))
            .toHtmlEscaped();
    };
    fact(QStringLiteral("stock"), i18n::t("prod.stock"), service ? i18n::t("prod.service").toHtmlEscaped() : quantity("stock"));
    if (!service) fact(QStringLiteral("available"), i18n::t("prod.available"), quantity("available"));
    fact(QStringLiteral("sku"), QStringLiteral("SKU"), i18n::leftToRightRun(sku.isEmpty() ? QStringLiteral("—") : sku).toHtmlEscaped());
    fact(QStringLiteral("ean"), i18n::t("prod.ean"), i18n::leftToRightRun(ean.isEmpty() ? QStringLiteral("—") : ean).toHtmlEscaped());
    facts->setColumnStretch(1, 1);
    sheet->addLayout(facts);

    auto* hint = ui::makeLabel(QStringLiteral("productStockHint"), bo::noteStyle(), content, Qt::PlainText);
    hint->setText(i18n::t("prod.stock_hint"));
    hint->setWordWrap(true);
    sheet->addWidget(hint);

    // The section is worked out now and copied into the click handler, because item is a reference
    // to the caller's Shown and may be gone by the time of the click.
    const QString section = productSection(item);
    auto* panel = ui::makeButton(QStringLiteral("productPanel"), linkStyle(), content,
                                 i18n::t(shown.mayEdit ? "prod.edit_panel" : "prod.open_panel"));
    panel->setCursor(Qt::PointingHandCursor);
    panel->setEnabled(shown.online);
    connect(panel, &QPushButton::clicked, this, [this, section] { emit panelRequested(section); });
    sheet->addWidget(panel, 0, Qt::AlignLeading);
    m_sheets.show();
}
