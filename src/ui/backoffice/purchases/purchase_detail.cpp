/*
 * Builds the sheet for one purchase document anew at every show(), from a Shown snapshot that is
 * kept in m_shown. Opening or cancelling the payment form flips m_paying and calls show(m_shown)
 * again, so the form is a state of the sheet and not a separate window. The chosen method and day
 * live in m_method and m_day, outside the widgets, which lets a rebuild for the same document
 * restore them. The buttons change nothing in the document: they emit signals, and the result
 * comes back as a new show() or a closeForm().
 */
#include "ui/backoffice/purchases/purchase_detail.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "backoffice/purchases/purchases.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/lines_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

using backoffice::numberOf;
using backoffice::textOf;

namespace {


// Uses the interface language's decimal sign and drops trailing zeros: 15.0 gives "15", 7.5 gives
// "7.5" or "7,5".
QString number(double value) {
    return i18n::interfaceLocale().toString(value);
}

QString linkStyle() {
    return theme::sheet(QStringLiteral("QPushButton { color: @accentStrong; font-weight: 600; border: none;"
                                       " background: transparent; } QPushButton:disabled { color: @subtle; }"));
}

}  // namespace

// build() comes before area(), because the scroll area kept here belongs to what it sets up;
// addPaymentForm() needs it to scroll to its buttons.
PurchaseDetail::PurchaseDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseDetail"));
    m_sheets.build(this);
    m_scroll = m_sheets.area();
}

// Does nothing when the form is already closed, which spares a rebuild of the sheet. The last
// snapshot is shown again, so the plain pay button returns.
void PurchaseDetail::closeForm() {
    if (!m_paying) return;
    m_paying = false;
    show(m_shown);
}

// Called from show() while m_paying is set, after m_shown has been replaced: the latest day and
// the state of the confirm button are read from there.
void PurchaseDetail::addPaymentForm(QVBoxLayout* actions, QWidget* content) {
    auto* form = ui::makeBox(QStringLiteral("purchasePayForm"), content);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme::kSpace10);
    grid->setVerticalSpacing(theme::kSpace8);
    auto* methodLabel = ui::makeLabel(QStringLiteral("purchasePayMethodLabel"), bo::captionStyle(), form, Qt::PlainText);
    methodLabel->setText(i18n::t("pur.method"));
    auto* method = new QComboBox(form);
    method->setObjectName(QStringLiteral("purchasePayMethod"));
    // The visible text is translated while the item's data keeps the method's code; the code is
    // what gets remembered and emitted.
    for (const QString& m : purchases::paymentMethods()) method->addItem(i18n::t(QStringLiteral("pur.pm.") + m), m);
    // findData() gives -1 for a method not in the list, and max() turns that into 0, the first
    // method.
    method->setCurrentIndex(std::max(0, method->findData(m_method)));
    auto* dayLabel = ui::makeLabel(QStringLiteral("purchasePayDayLabel"), bo::captionStyle(), form, Qt::PlainText);
    dayLabel->setText(i18n::t("pur.paid_on"));
    auto* day = new QDateEdit(form);
    day->setObjectName(QStringLiteral("purchasePayDay"));
    day->setCalendarPopup(true);
    day->setLocale(i18n::interfaceLocale());
    // Keeps the parts of the date in their order when the interface runs right to left.
    day->setLayoutDirection(Qt::LeftToRight);
    // A payment made today at the latest.
    day->setMaximumDate(m_shown.today);
    // m_day stays invalid until the person changes the date, so today is the starting value.
    // dateChanged is connected further down, so setting this value is not taken for a choice.
    day->setDate(m_day.isValid() ? m_day : m_shown.today);
    grid->addWidget(methodLabel, 0, 0);
    grid->addWidget(method, 0, 1);
    grid->addWidget(dayLabel, 1, 0);
    grid->addWidget(day, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* hint = ui::makeLabel(QStringLiteral("purchaseChequeHint"), bo::noteStyle(), form, Qt::PlainText);
    hint->setText(i18n::t("pur.cheque_panel"));
    grid->addWidget(hint, 2, 0, 1, 2);
    actions->addWidget(form);

    auto* buttons = new QHBoxLayout();
    auto* yes = ui::makeButton(QStringLiteral("purchasePayYes"), bo::primaryButtonStyle(), content, i18n::t("pur.pay_yes"));
    auto* cancel = ui::makeButton(QStringLiteral("purchasePayCancel"), theme::choiceButtonStyle(), content, i18n::t("inv.cancel"));
    // Reads m_shown and the date at each call. If today is invalid, setMaximumDate() sets no
    // limit, but the comparison with it is false and the button stays disabled.
    auto enable = [this, yes, day] {
        const QDate chosen = day->date();
        yes->setEnabled(m_shown.online && !m_shown.busy && chosen.isValid() && chosen <= m_shown.today);
    };
    // The starting date sends no signal to the handler below, so the button's first state has to
    // be set here.
    enable();
    // activated comes from the person's choice and not from setCurrentIndex(), so the fallback to
    // the first item above does not overwrite m_method.
    connect(method, &QComboBox::activated, this, [this, method] { m_method = method->currentData().toString(); });
    connect(day, &QDateEdit::dateChanged, this, [this, enable](const QDate& d) {
        m_day = d;
        enable();
    });
    // Takes method and day from the widgets at the moment of the click. The form stays open
    // afterwards: m_paying is cleared by closeForm(), by cancelling or by showing another
    // document.
    connect(yes, &QPushButton::clicked, this, [this, method, day] {
        emit payRequested(method->currentData().toString(), day->date());
    });
    // m_method and m_day are kept, so reopening the form on the same document brings back the same
    // choices.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_paying = false;
        show(m_shown);
    });
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    actions->addLayout(buttons);
    // The form opens under the totals: bring its buttons into view once laid out.
    QTimer::singleShot(0, yes, [scroll = m_scroll, yes] { scroll->ensureWidgetVisible(yes); });
}

// Also called with m_shown itself when the form opens or closes; the ids are then equal and the
// form's state is kept.
void PurchaseDetail::show(const Shown& shown) {
    // Compared before m_shown is overwritten. New data for the same id leaves an open form and its
    // choices alone, while going from id 7 to id 8 closes the form and resets both. front() relies
    // on paymentMethods() not being empty.
    if (textOf(shown.document, "id") != textOf(m_shown.document, "id")) {
        m_paying = false;
        m_method = purchases::paymentMethods().front();
        m_day = QDate();
    }
    // Has to come before the actions are built, since addPaymentForm() reads m_shown and not the
    // argument.
    m_shown = shown;
    QVBoxLayout* sheet = m_sheets.start(QStringLiteral("purchaseSheet"));
    QWidget* content = sheet->parentWidget();
    const Json& d = shown.document;
    const QString lang = i18n::currentLanguage();
    const bool invoice = purchases::isInvoice(d);

    auto* head = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    auto* kind = ui::makeLabel(QStringLiteral("purchaseKind"), bo::captionStyle(), content, Qt::PlainText);
    auto* title = ui::makeLabel(QStringLiteral("purchaseNumber"),
                                theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content, Qt::PlainText);
    auto* below = ui::makeLabel(QStringLiteral("purchaseRegisterBelow"), bo::noteStyle(), content, Qt::PlainText);
    below->hide();
    // Without an object the title says "loading", unless there is an error: then it stays empty
    // and the notice below explains.
    if (d.is_object()) {
        const purchases::Numbers numbers = purchases::numbersOf(d);
        kind->setText(i18n::t(QStringLiteral("pur.kind.") + textOf(d, "kind")));
        title->setText(numbers.main.isEmpty() ? i18n::t("inv.no_number") : i18n::leftToRightRun(numbers.main));
        if (!numbers.below.isEmpty()) {
            below->setText(i18n::leftToRightRun(numbers.below));
            below->show();
        }
    } else if (shown.error.isEmpty()) {
        title->setText(i18n::t("inv.loading"));
    }
    bo::alignStart(title);
    bo::alignStart(below);
    names->addWidget(kind);
    names->addWidget(title);
    names->addWidget(below);
    head->addLayout(names, 1);
    auto* close = bo::makeCloseButton(QStringLiteral("purchaseClose"), content);
    connect(close, &QPushButton::clicked, this, &PurchaseDetail::closeRequested);
    head->addWidget(close, 0, Qt::AlignTop);
    sheet->addLayout(head);
    // Independent of the document: an error can stand above a document that is still shown in
    // full.
    if (!shown.error.isEmpty()) {
        auto* error = bo::makeNotice(QStringLiteral("purchaseError"), bo::Tone::Error, content);
        error->setText(shown.error);
        sheet->addWidget(error);
    }
    // Nothing below can be read without a document, so the sheet ends with its heading, close
    // button and any error. m_sheets.show() is needed on this early way out as well.
    if (!d.is_object()) {
        m_sheets.show();
        return;
    }

    auto* badges = new QHBoxLayout();
    const purchases::Pill state = purchases::statusPill(d);
    auto* statePill = bo::makePill(QStringLiteral("purchaseState"), bo::toneNamed(state.tone), content);
    statePill->setText(i18n::t(state.key));
    badges->addWidget(statePill);
    if (invoice && !textOf(d, "category").isEmpty()) {
        auto* category = bo::makePill(QStringLiteral("purchaseCategory"), bo::Tone::Info, content);
        category->setText(i18n::t(QStringLiteral("pur.cat.") + textOf(d, "category")));
        badges->addWidget(category);
    }
    const purchases::Pill stock = purchases::stockPill(d);
    // An empty key means the document has no stock state to show.
    if (!stock.key.isEmpty()) {
        auto* stockPill = bo::makePill(QStringLiteral("purchaseStock"), bo::toneNamed(stock.tone), content);
        stockPill->setText(i18n::t(stock.key));
        badges->addWidget(stockPill);
    }
    badges->addStretch(1);
    sheet->addLayout(badges);

    auto* facts = new QGridLayout();
    facts->setHorizontalSpacing(theme::kSpace14);
    // The key becomes part of the value's object name, the label is a translation key, and alarm
    // paints the value in the danger colour.
    auto fact = [&](const QString& key, const char* label, const QString& value, bool alarm = false) {
        bo::addFact(facts, content, QStringLiteral("purchaseFactLabel"), i18n::t(label), QStringLiteral("purchaseFact_") + key,
                    value, alarm ? theme::sheet(QStringLiteral("color: @danger; font-weight: 600;")) : QString());
    };
    // A document without a supplier gives a null value here, which ends in the "no supplier" text.
    // The tax id is joined to the name: "Sur" and "B1" read "Sur · B1".
    const Json supplier = d.value("supplier", Json());
    QString who = textOf(supplier, "name").isEmpty() ? i18n::t("pur.no_supplier") : textOf(supplier, "name");
    if (!textOf(supplier, "tax_id").isEmpty()) who += QStringLiteral(" · ") + textOf(supplier, "tax_id");
    fact(QStringLiteral("supplier"), "pur.supplier", who);
    if (!textOf(d, "register_number").isEmpty())
        fact(QStringLiteral("register"), "pur.register", i18n::leftToRightRun(textOf(d, "register_number")));
    fact(QStringLiteral("date"), "inv.date", purchases::purchaseDate(purchases::dayOf(d), lang));
    // The alarm follows the document's own overdue flag; it is not worked out from today.
    if (invoice && !textOf(d, "due_date").isEmpty())
        fact(QStringLiteral("due"), "inv.due", purchases::purchaseDate(textOf(d, "due_date"), lang),
             d.value("overdue", false) == true);
    if (invoice && textOf(d, "payment_status") == QLatin1String("paid")) {
        QString paid = purchases::purchaseDate(textOf(d, "paid_at"), lang);
        if (!textOf(d, "payment_method").isEmpty()) paid += QStringLiteral(" · ") + i18n::t(QStringLiteral("pur.pm.") + textOf(d, "payment_method"));
        fact(QStringLiteral("paid"), "pur.paid_on", paid);
    }
    facts->setColumnStretch(1, 1);
    sheet->addLayout(facts);
    sheet->addWidget(bo::makeLinesTable(QStringLiteral("purchaseLines"), d, content, true));

    auto* totals = new QGridLayout();
    auto total = [&](const QString& key, const QString& label, const QString& value, bool strong) {
        // The next free row is taken at each call, so a total that is left out leaves no gap. A
        // new QGridLayout already counts one row: the first total goes to row 1 and row 0 stays
        // empty.
        const int row = totals->rowCount();
        auto* caption = ui::makeLabel(QStringLiteral("purchaseTotalLabel_") + key, strong ? QString() : bo::captionStyle(), content,
                                      Qt::PlainText);
        caption->setText(label);
        auto* shownValue = ui::makeLabel(QStringLiteral("purchaseTotal_") + key,
                                         strong ? theme::sheet(QStringLiteral("font-weight: 700;")) : QString(), content, Qt::PlainText);
        shownValue->setWordWrap(false);
        shownValue->setText(value);
        totals->addWidget(caption, row, 0);
        totals->addWidget(shownValue, row, 1, Qt::AlignTrailing);
    };
    total(QStringLiteral("base"), i18n::t("inv.base"), bo::documentMoney(numberOf(d, "subtotal"), d), false);
    total(QStringLiteral("tax"), i18n::t("inv.tax"), bo::documentMoney(numberOf(d, "tax_total"), d), false);
    if (numberOf(d, "stamp_duty") > 0) total(QStringLiteral("stamp"), i18n::t("inv.stamp"), bo::documentMoney(numberOf(d, "stamp_duty"), d), false);
    // The amount is held as a positive number and the minus is added for display, so the test
    // above zero also prevents a double sign. Sign and amount share one left-to-right run, which
    // keeps the minus in front of the digits in a right-to-left interface.
    if (numberOf(d, "withholding_amount") > 0)
        total(QStringLiteral("withholding"),
              i18n::t("pur.withholding", {{"pct", number(numberOf(d, "withholding_percent"))}}),
              i18n::leftToRightRun(QStringLiteral("−") + bo::documentMoney(numberOf(d, "withholding_amount"), d)), false);
    total(QStringLiteral("total"), i18n::t(invoice ? "pur.to_pay_total" : "inv.total"), bo::documentMoney(purchases::shownAmount(d), d), true);
    totals->setColumnStretch(0, 1);
    sheet->addLayout(totals);
    // Trimmed before the test, so notes made of spaces add no empty label.
    if (!textOf(d, "notes").trimmed().isEmpty()) {
        auto* notes = ui::makeLabel(QStringLiteral("purchaseNotes"), bo::noteStyle(), content, Qt::PlainText);
        notes->setText(textOf(d, "notes").trimmed());
        sheet->addWidget(notes);
    }

    auto* actions = new QVBoxLayout();
    actions->setSpacing(theme::kSpace8);
    // Marking as paid or unpaid needs the connection and no request under way; the panel link
    // further down needs just the connection.
    const bool free = shown.online && !shown.busy;
    // Checked again at every rebuild, so an open form disappears if the right is withdrawn or the
    // document can no longer be marked as paid, even with m_paying set.
    if (shown.mayEdit && purchases::mayMarkPaid(d)) {
        if (m_paying) {
            addPaymentForm(actions, content);
        } else {
            auto* pay = ui::makeButton(QStringLiteral("purchasePay"), bo::primaryButtonStyle(), content, i18n::t("pur.pay"));
            pay->setEnabled(free);
            // Opens the form by rebuilding the sheet; no payment is requested until the form's own
            // button is clicked.
            connect(pay, &QPushButton::clicked, this, [this] {
                m_paying = true;
                show(m_shown);
            });
            actions->addWidget(pay, 0, Qt::AlignLeading);
        }
    }
    if (shown.mayEdit && purchases::mayMarkUnpaid(d)) {
        auto* unpay = ui::makeButton(QStringLiteral("purchaseUnpay"), theme::choiceButtonStyle(), content, i18n::t("pur.unpay"));
        unpay->setEnabled(free);
        connect(unpay, &QPushButton::clicked, this, &PurchaseDetail::unpayRequested);
        actions->addWidget(unpay, 0, Qt::AlignLeading);
    }
    // Any status other than "registered" counts as a draft, a missing one included. It changes the
    // link's wording, not where it leads.
    const bool draft = textOf(d, "status") != QLatin1String("registered");
    auto* panel = ui::makeButton(QStringLiteral("purchasePanel"), linkStyle(), content,
                                 i18n::t(draft && shown.mayEdit ? "pur.edit_panel" : "inv.open_panel"));
    panel->setEnabled(shown.online);
    // Captured by value in the handler, so the link keeps to the document it was built for: id 42
    // gives "purchases/42".
    const QString section = QStringLiteral("purchases/") + textOf(d, "id");
    connect(panel, &QPushButton::clicked, this, [this, section] { emit panelRequested(section); });
    actions->addWidget(panel, 0, Qt::AlignLeading);
    sheet->addLayout(actions);
    m_sheets.show();
}
