/*
 * Builds the customer's sheet from scratch each time it is shown, so there are no widgets to bring
 * up to date one by one. show() asks m_sheets for a sheet, fills it from top to bottom out of the
 * given record and hands it over for display at the end. The record may still be missing: the head
 * then shows ellipses and the buttons that need it are disabled. The panel changes nothing itself;
 * its buttons only emit signals for the owner to act on.
 */
#include "ui/backoffice/customers/customer_detail.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backoffice/customers/customers.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

using customers::orDash;
using customers::textOf;

namespace {

// Makes a push button look like a link while it keeps a button's disabled state.
QString linkStyle() {
    return theme::sheet(QStringLiteral(
        "QPushButton { color: @accentStrong; font-weight: 600; border: none; background: transparent; }"
        " QPushButton:disabled { color: @subtle; }"));
}

}  // namespace

CustomerDetail::CustomerDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerDetail"));
    // The sheets need their place in this widget before the first show() asks for one.
    m_sheets.build(this);
}

void CustomerDetail::show(const Shown& shown) {
    QVBoxLayout* sheet = m_sheets.start(QStringLiteral("customerSheet"));
    // The widget that carries the sheet's layout is the parent of what is built below, so Qt
    // deletes the contents together with the sheet.
    QWidget* content = sheet->parentWidget();
    auto add = [&](QWidget* widget) { sheet->addWidget(widget); };
    auto addLayout = [&](QLayout* layout) { sheet->addLayout(layout); };
    const Json& c = shown.record;

    // Head: the kind above the name, and the close button.
    auto* head = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    const QString kind = textOf(c, "kind");
    auto* kindLabel = ui::makeLabel(QStringLiteral("customerKind"), bo::captionStyle(), content, Qt::PlainText);
    // Without a kind the ellipsis is used directly, as the bare prefix "cus.kind." would name no
    // text.
    kindLabel->setText(kind.isEmpty() ? QStringLiteral("…") : i18n::t(QStringLiteral("cus.kind.") + kind));
    auto* name = ui::makeLabel(QStringLiteral("customerName"),
                               theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content,
                               Qt::PlainText);
    name->setText(textOf(c, "name").isEmpty() ? QStringLiteral("…") : textOf(c, "name"));
    bo::alignStart(name);
    names->addWidget(kindLabel);
    names->addWidget(name);
    head->addLayout(names, 1);
    auto* close = bo::makeCloseButton(QStringLiteral("inv.close"), content);
    connect(close, &QPushButton::clicked, this, &CustomerDetail::closeRequested);
    head->addWidget(close, 0, Qt::AlignTop);
    addLayout(head);

    if (!shown.error.isEmpty()) {
        auto* error = bo::makeNotice(QStringLiteral("customerDetailError"), bo::Tone::Error, content);
        error->setText(shown.error);
        add(error);
    }

    // Badges.
    auto* badges = new QHBoxLayout();
    badges->setSpacing(theme::kSpace6);
    auto badge = [&](const QString& objectName, const QString& text, bo::Tone tone) {
        auto* pill = bo::makePill(objectName, tone, content);
        pill->setText(text);
        badges->addWidget(pill);
    };
    // is_object() is asked first because value() throws on a Json that is not an object. A record
    // without is_active counts as active and gets no badge.
    if (c.is_object() && c.value("is_active", true) == false)
        badge(QStringLiteral("customerInactive"), i18n::t("cus.inactive"), bo::Tone::Grey);
    // The null default makes a missing customer_id the same as a null one: only a string brings
    // the badge.
    if (c.is_object() && c.value("customer_id", Json()).is_string())
        badge(QStringLiteral("customerWeb"), i18n::t("cus.web"), bo::Tone::Info);
    const double discount = backoffice::numberOf(c, "discount_percent");
    // The number is written in the interface's locale, so 7.5 becomes 7,5 where the language uses
    // a decimal comma. Zero gives no badge.
    if (discount > 0)
        badge(QStringLiteral("customerDiscount"), i18n::t("cus.discount", {{"n", i18n::interfaceLocale().toString(discount)}}),
              bo::Tone::Accent);
    const QString regime = textOf(c, "tax_regime");
    // The general regime is the ordinary case and goes unmarked; another value is looked up as a
    // text under "cus.regime.".
    if (!regime.isEmpty() && regime != QLatin1String("general"))
        badge(QStringLiteral("customerRegime"), i18n::t(QStringLiteral("cus.regime.") + regime), bo::Tone::Warning);
    badges->addStretch(1);
    addLayout(badges);

    // Facts.
    auto* facts = new QGridLayout();
    facts->setHorizontalSpacing(theme::kSpace14);
    facts->setVerticalSpacing(theme::kSpace6);
    // The key only forms the value label's object name, so "tax_id" gives "customerFact_tax_id".
    // Values can be selected with the mouse, to be copied.
    auto fact = [&](const QString& key, const QString& label, const QString& value) {
        bo::addFact(facts, content, QStringLiteral("customerFactLabel"), label, QStringLiteral("customerFact_") + key, value)
            ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    };
    const QString code = textOf(c, "code").trimmed();
    // A blank code drops its row, whereas the three facts after it keep theirs and show a dash.
    if (!code.isEmpty()) fact(QStringLiteral("code"), i18n::t("cus.code"), code);
    // Each word serves as the record's member, the object name's ending and the text's key:
    // "email" is labelled by "cus.email".
    for (const char* member : {"tax_id", "email", "phone"})
        fact(QLatin1String(member), i18n::t(QStringLiteral("cus.") + QLatin1String(member)),
             i18n::leftToRightRun(orDash(textOf(c, member).trimmed())));
    fact(QStringLiteral("address"), i18n::t("cus.address"), customers::address(c));
    // These labels are shown as they come, without translation; only the object name is put in
    // lower case.
    for (const auto& [key, value] : customers::extraFacts(c)) fact(key.toLower(), key, value);
    facts->setColumnStretch(1, 1);
    addLayout(facts);

    const QString notes = textOf(c, "notes").trimmed();
    if (!notes.isEmpty()) {
        auto* label = ui::makeLabel(QStringLiteral("customerNotes"), bo::noteStyle(), content, Qt::PlainText);
        label->setText(notes);
        add(label);
    }

    if (shown.credit.is_object()) add(creditCard(shown, content));

    // Actions, one above the other: the link's text is long in every language.
    auto* actions = new QVBoxLayout();
    actions->setSpacing(theme::kSpace8);
    // Kept as a string of its own and captured by value below, because the click comes long after
    // `shown` may have gone. An id of 42 gives "store-customers?ficha=42".
    const QString section = QStringLiteral("store-customers?ficha=") + textOf(c, "id");
    if (shown.mayEdit) {
        auto* edit = ui::makeButton(QStringLiteral("customerEdit"), bo::primaryButtonStyle(), content, i18n::t("cus.edit"));
        // Needs the record as well as the connection: until it has arrived there is nothing to
        // edit.
        edit->setEnabled(shown.online && c.is_object());
        connect(edit, &QPushButton::clicked, this, &CustomerDetail::editRequested);
        actions->addWidget(edit, 0, Qt::AlignLeading);
    }
    // Present with or without the right to edit; only its text differs, as it is the sole action
    // for someone who may not edit here.
    auto* panel = ui::makeButton(QStringLiteral("customerPanel"), linkStyle(), content,
                                 i18n::t(shown.mayEdit ? "cus.more_panel" : "cus.open_panel"));
    panel->setCursor(Qt::PointingHandCursor);
    panel->setEnabled(shown.online && !textOf(c, "id").isEmpty());
    connect(panel, &QPushButton::clicked, this, [this, section] { emit panelRequested(section); });
    actions->addWidget(panel, 0, Qt::AlignLeading);
    addLayout(actions);
    // Comes last, so that the sheet is complete when it is put on view.
    m_sheets.show();
}

// Needs shown.credit to be an object, which show() checks, since value() below throws otherwise.
// `content` is only the parent: the caller must add the returned box to a layout.
QWidget* CustomerDetail::creditCard(const Shown& shown, QWidget* content) {
    const bo::CardBox card = bo::makeCardBox(QStringLiteral("customerCredit"), content);
    card.title->setText(i18n::t("cus.credit"));
    // Zero and negative amounts are treated alike: the card says that nothing is owed, in the
    // style of a note.
    const double owed = backoffice::numberOf(shown.credit, "owed");
    auto* owes = ui::makeLabel(QStringLiteral("customerOwes"), owed > 0 ? bo::figureStyle() : bo::noteStyle(), card.box,
                               Qt::PlainText);
    owes->setText(owed > 0 ? i18n::t("cus.owes") + QStringLiteral(" ") +
                                 i18n::leftToRightRun(selling::formatMoney(owed, shown.currency))
                           : i18n::t("cus.owes_nothing"));
    if (owed > 0) owes->setStyleSheet(bo::figureStyle() + theme::sheet(QStringLiteral("color: @error;")));
    card.column->addWidget(owes);
    const QString lang = i18n::currentLanguage();
    const Json entries = shown.credit.value("entries", Json::array());
    int shownEntries = 0;
    // An "entries" member that is not an array is replaced by an empty one, which leaves the card
    // with the debt alone.
    for (const Json& entry : entries.is_array() ? entries : Json::array()) {
        // Counts before it compares, so exactly kCreditEntriesShown lines can appear, taken from
        // the front in the order received.
        if (shownEntries++ >= customers::kCreditEntriesShown) break;
        const QString kind = textOf(entry, "kind");
        const double amount = backoffice::numberOf(entry, "amount");
        // Turned into local time before the date is taken: an entry stamped 23:30 UTC belongs to
        // the next day in a zone two hours ahead.
        const QDateTime at = QDateTime::fromString(textOf(entry, "created_at"), Qt::ISODate).toLocalTime();
        auto* line = ui::makeLabel(QStringLiteral("customerCreditEntry"), QString(), card.box, Qt::PlainText);
        // The plus sign goes inside the left-to-right run, so it stays in front of the amount in a
        // right-to-left language too. Other kinds carry no sign.
        const QString money = i18n::leftToRightRun((kind == QLatin1String("payment") ? QStringLiteral("+ ") : QString()) +
                                                   selling::formatMoney(amount, shown.currency));
        line->setText(i18n::shortDate(at.date(), lang) + QStringLiteral(" · ") +
                      i18n::t(QStringLiteral("cus.entry.") + kind) + QStringLiteral(" · ") + money);
        if (kind == QLatin1String("payment")) line->setStyleSheet(theme::sheet(QStringLiteral("color: @paidStrong;")));
        card.column->addWidget(line);
    }
    return card.box;
}
