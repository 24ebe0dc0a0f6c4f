/*
 * Draws the card of one supplier: the names, a grid of facts, the notes and two buttons. The
 * constructor builds the fixed frame, and show() fills it and rebuilds the grid each time. The
 * card changes nothing itself: its buttons emit signals that the owner acts on, using the supplier
 * kept from the last show().
 */
#include "ui/backoffice/purchases/supplier_detail.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/purchases/purchases.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

using backoffice::textOf;

SupplierDetail::SupplierDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("supplierDetail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(this, theme::kSpace10, theme::kSpace12);
    scroll.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll.area);
    QWidget* content = scroll.content;
    auto* column = scroll.column;
    auto* head = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    m_taxId = ui::makeLabel(QStringLiteral("supplierTaxId"), bo::captionStyle(), content, Qt::PlainText);
    m_name = ui::makeLabel(QStringLiteral("supplierName"),
                           theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content, Qt::PlainText);
    names->addWidget(m_taxId);
    names->addWidget(m_name);
    head->addLayout(names, 1);
    auto* close = bo::makeCloseButton(QStringLiteral("supplierClose"), content);
    connect(close, &QPushButton::clicked, this, &SupplierDetail::closeRequested);
    head->addWidget(close, 0, Qt::AlignTop);
    // The indexes 0 to 4 fix the order from the top: head, facts, notes and the two buttons, with
    // the spare height below them.
    column->insertLayout(0, head);
    m_facts = new QGridLayout();
    m_facts->setHorizontalSpacing(theme::kSpace14);
    m_facts->setColumnStretch(1, 1);
    column->insertLayout(1, m_facts);
    m_notes = ui::makeLabel(QStringLiteral("supplierNotes"), bo::noteStyle(), content, Qt::PlainText);
    column->insertWidget(2, m_notes);
    m_purchases = ui::makeButton(QStringLiteral("supplierPurchases"), bo::primaryButtonStyle(), content);
    column->insertWidget(3, m_purchases, 0, Qt::AlignLeading);
    m_panel = ui::makeButton(QStringLiteral("supplierPanel"),
                             theme::sheet(QStringLiteral("QPushButton { color: @accentStrong; font-weight: 600; border: none;"
                                                         " background: transparent; } QPushButton:disabled { color: @subtle; }")),
                             content);
    column->insertWidget(4, m_panel, 0, Qt::AlignLeading);
    column->addStretch(1);
    connect(m_purchases, &QPushButton::clicked, this, [this] {
        // The supplier is read at the click, so the signal carries the one shown at that moment.
        emit purchasesRequested(textOf(m_supplier, "id").toStdString(), textOf(m_supplier, "name"));
    });
    connect(m_panel, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("purchases/suppliers")); });
}

// Fills the card but does not make it visible. It hides the inherited show() by name, so the
// caller follows it with QWidget::show().
void SupplierDetail::show(const Json& supplier, bool online) {
    m_supplier = supplier;
    // The close button is not kept as a member, so it is found by its object name. That name must
    // stay the same as in the constructor, or the result is null and the next line fails.
    auto* close = findChild<QPushButton*>(QStringLiteral("supplierClose"));
    close->setToolTip(i18n::t("inv.close"));
    close->setAccessibleName(i18n::t("inv.close"));
    const QString taxId = textOf(supplier, "tax_id");
    m_taxId->setText(taxId.isEmpty() ? QStringLiteral("—") : i18n::leftToRightRun(taxId));
    bo::alignStart(m_taxId);
    m_name->setText(textOf(supplier, "name"));
    // takeAt() only takes the item out of the grid; the label and the item must each be deleted,
    // or the old facts would stay on the card under the new ones.
    while (QLayoutItem* item = m_facts->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* content = m_name->parentWidget();
    // Adds one row to the grid. A blank value becomes a dash, so the row stays in place; phone,
    // email and IBAN are marked to run left to right, also within Arabic text.
    auto fact = [&](const QString& key, const QString& label, const QString& value, bool leftToRight = false) {
        const QString shown = value.trimmed().isEmpty() ? QStringLiteral("—") : value.trimmed();
        bo::addFact(m_facts, content, QStringLiteral("supplierFactLabel"), label, QStringLiteral("supplierFact_") + key,
                    leftToRight ? i18n::leftToRightRun(shown) : shown)
            ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    };
    // The trade name is the one fact left out when blank; the others keep their row with a dash.
    if (!textOf(supplier, "trade_name").trimmed().isEmpty())
        fact(QStringLiteral("trade"), i18n::t("pur.trade_name"), textOf(supplier, "trade_name"));
    fact(QStringLiteral("address"), i18n::t("pur.address"), purchases::supplierAddress(supplier));
    fact(QStringLiteral("phone"), i18n::t("pur.phone"), textOf(supplier, "phone"), true);
    fact(QStringLiteral("email"), i18n::t("pur.email"), textOf(supplier, "email"), true);
    // Only a number counts as terms: 30 gives the text for 30 days and 0 the one for 0 days, while
    // a missing value, null or the text "30" ends as a dash.
    const Json days = supplier.is_object() ? supplier.value("payment_terms_days", Json()) : Json();
    fact(QStringLiteral("terms"), i18n::t("pur.terms"),
         days.is_number() ? i18n::t("pur.days", {{"n", QString::number(days.get<long long>())}}) : QString());
    fact(QStringLiteral("iban"), QStringLiteral("IBAN"), textOf(supplier, "iban"), true);
    m_notes->setText(textOf(supplier, "notes").trimmed());
    // Asks the trimmed text, so notes made of spaces alone leave no empty label.
    m_notes->setVisible(!m_notes->text().isEmpty());
    m_purchases->setText(i18n::t("pur.see_purchases"));
    m_panel->setText(i18n::t("pur.suppliers_panel"));
    m_panel->setEnabled(online);
}
