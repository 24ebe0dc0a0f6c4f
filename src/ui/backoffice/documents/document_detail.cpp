/*
 * Draws one sales document as a sheet that is built anew on each call of show(). The caller passes
 * a Shown; the code starts a sheet, fills it from top to bottom and hands it to m_sheets to be
 * shown. Nothing here changes the document: the buttons emit signals, and the owner does the work
 * and calls show() again. The state kept between calls is the last Shown and whether the issue
 * question is open, so the sheet can also redraw itself.
 */
#include "ui/backoffice/documents/document_detail.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backoffice/documents/documents.h"
#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "selling/money.h"
#include "ui/backoffice/lines_table.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

using backoffice::numberOf;
using backoffice::textOf;

DocumentDetail::DocumentDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentDetail"));
    m_sheets.build(this);
}

void DocumentDetail::show(const Shown& shown) {
    // The issue question belongs to one document: a redraw with the same id keeps it open, another
    // id closes it. This has to be compared before m_shown is overwritten.
    if (textOf(shown.document, "id") != textOf(m_shown.document, "id")) m_asking = false;
    // The issue and cancel buttons call show(m_shown), so `shown` may be the member itself; the
    // copy is then a self-assignment and `shown` still reads the same data.
    m_shown = shown;
    QVBoxLayout* sheet = m_sheets.start(QStringLiteral("documentSheet"));
    // The widget that carries the sheet's layout; it is the parent of what is built below, so the
    // parts go away with their sheet.
    QWidget* content = sheet->parentWidget();
    const Json& d = shown.document;

    auto* head = new QHBoxLayout();
    auto* names = new QVBoxLayout();
    auto* kind = ui::makeLabel(QStringLiteral("documentKind"), bo::captionStyle(), content, Qt::PlainText);
    auto* title = ui::makeLabel(QStringLiteral("documentNumber"),
                                theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content, Qt::PlainText);
    // While the document is null, the title says that it is loading and the kind stays empty, but
    // the close button is there already.
    if (d.is_object()) {
        kind->setText(i18n::t(QStringLiteral("inv.kind.") + textOf(d, "kind")));
        title->setText(textOf(d, "number").isEmpty() ? i18n::t("inv.no_number") : i18n::leftToRightRun(textOf(d, "number")));
    } else {
        title->setText(i18n::t("inv.loading"));
    }
    bo::alignStart(title);
    names->addWidget(kind);
    names->addWidget(title);
    head->addLayout(names, 1);
    auto* close = bo::makeCloseButton(QStringLiteral("inv.close"), content);
    connect(close, &QPushButton::clicked, this, &DocumentDetail::closeRequested);
    head->addWidget(close, 0, Qt::AlignTop);
    sheet->addLayout(head);
    if (!shown.error.isEmpty()) {
        auto* error = bo::makeNotice(QStringLiteral("documentError"), bo::Tone::Error, content);
        error->setText(shown.error);
        sheet->addWidget(error);
    }
    // Without a document the sheet ends after the head and the error. It still has to be shown
    // here, since the call at the end is not reached.
    if (!d.is_object()) {
        m_sheets.show();
        return;
    }

    auto* badges = new QHBoxLayout();
    // A status other than "draft" counts as issued, for the pill as well as for the actions.
    const bool draft = textOf(d, "status") == QLatin1String("draft");
    auto* state = bo::makePill(QStringLiteral("documentState"), draft ? bo::Tone::Grey : bo::Tone::Ok, content);
    state->setText(i18n::t(draft ? "inv.status.draft" : "inv.status.issued"));
    badges->addWidget(state);
    const QString source = textOf(d, "source");
    // The text key is made from the source ("pos" gives "inv.from_pos"), so just the sources
    // listed here get a pill. A new one needs its text and a place in this condition.
    if (source == QLatin1String("quote") || source == QLatin1String("pos") || source == QLatin1String("order")) {
        auto* from = bo::makePill(QStringLiteral("documentSource"), bo::Tone::Info, content);
        from->setText(i18n::t(QStringLiteral("inv.from_") + source));
        badges->addWidget(from);
    }
    badges->addStretch(1);
    sheet->addLayout(badges);

    auto* facts = new QGridLayout();
    facts->setHorizontalSpacing(theme::kSpace14);
    auto fact = [&](const QString& key, const char* label, const QString& value) {
        bo::addFact(facts, content, QStringLiteral("documentFactLabel"), i18n::t(label), QStringLiteral("documentFact_") + key,
                    value);
    };
    const Json customer = d.value("customer", Json());
    // A name reads in its own direction, a tax id and an address left to right.
    QString who = textOf(customer, "name").isEmpty() ? i18n::t("inv.no_customer")
                                                     : i18n::ownDirectionRun(textOf(customer, "name"));
    // A customer named Ana with tax id 123 reads "Ana · 123", with the e-mail on a second line.
    // Each part is wrapped on its own so that mixed directions do not reorder the line.
    if (!textOf(customer, "tax_id").isEmpty()) who += QStringLiteral(" · ") + i18n::leftToRightRun(textOf(customer, "tax_id"));
    if (!textOf(customer, "email").isEmpty()) who += QStringLiteral("\n") + i18n::leftToRightRun(textOf(customer, "email"));
    const QString lang = i18n::currentLanguage();
    fact(QStringLiteral("customer"), "inv.customer", who);
    fact(QStringLiteral("date"), "inv.date", documents::documentDate(textOf(d, "issue_date"), lang));
    // The same field is the last valid day of a quote and the payment date of other kinds, so the
    // label depends on the kind.
    if (!textOf(d, "due_date").isEmpty())
        fact(QStringLiteral("due"), textOf(d, "kind") == QLatin1String("quote") ? "inv.valid_until" : "inv.due",
             documents::documentDate(textOf(d, "due_date"), lang));
    facts->setColumnStretch(1, 1);
    sheet->addLayout(facts);
    sheet->addWidget(bo::makeLinesTable(QStringLiteral("documentLines"), d, content, false));

    auto* totals = new QGridLayout();
    auto total = [&](const QString& key, const char* label, double amount, bool strong) {
        // rowCount() is one past the last row, so each total lands below the one before. A new
        // grid already counts one row, so the first total goes to row 1.
        const int row = totals->rowCount();
        auto* caption = ui::makeLabel(QStringLiteral("documentTotalLabel"), strong ? QString() : bo::captionStyle(), content, Qt::PlainText);
        caption->setText(i18n::t(label));
        auto* value = ui::makeLabel(QStringLiteral("documentTotal_") + key,
                                    strong ? theme::sheet(QStringLiteral("font-weight: 700;")) : QString(), content, Qt::PlainText);
        value->setWordWrap(false);
        value->setText(bo::documentMoney(amount, d));
        totals->addWidget(caption, row, 0);
        totals->addWidget(value, row, 1, Qt::AlignTrailing);
    };
    total(QStringLiteral("base"), "inv.base", numberOf(d, "subtotal"), false);
    total(QStringLiteral("tax"), "inv.tax", numberOf(d, "tax_total"), false);
    // Surcharge and stamp duty get a row when above zero, while base and tax are listed even at 0.
    if (numberOf(d, "surcharge_total") > 0) total(QStringLiteral("surcharge"), "inv.surcharge", numberOf(d, "surcharge_total"), false);
    if (numberOf(d, "stamp_duty") > 0) total(QStringLiteral("stamp"), "inv.stamp", numberOf(d, "stamp_duty"), false);
    total(QStringLiteral("total"), "inv.total", documents::shownAmount(d), true);
    totals->setColumnStretch(0, 1);
    sheet->addLayout(totals);
    if (!textOf(d, "notes").trimmed().isEmpty()) {
        auto* notes = ui::makeLabel(QStringLiteral("documentNotes"), bo::noteStyle(), content, Qt::PlainText);
        notes->setText(textOf(d, "notes").trimmed());
        sheet->addWidget(notes);
    }
    if (!shown.note.isEmpty()) {
        auto* note = bo::makeNotice(QStringLiteral("documentNote"), bo::Tone::Info, content);
        note->setText(shown.note);
        sheet->addWidget(note);
    }

    // Actions.
    auto* actions = new QVBoxLayout();
    actions->setSpacing(theme::kSpace8);
    // Gives the button back for its connect(). Buttons made here are enabled while shown.free
    // holds; the panel button below sets that for itself.
    auto button = [&](const char* name, const char* key, bool primary) {
        auto* b = ui::makeButton(QLatin1String(name), primary ? bo::primaryButtonStyle() : theme::choiceButtonStyle(), content, i18n::t(key));
        b->setEnabled(shown.free);
        actions->addWidget(b, 0, Qt::AlignLeading);
        return b;
    };
    // Needs no edit right and is offered for drafts too.
    connect(button("documentPdf", "inv.pdf", false), &QPushButton::clicked, this, &DocumentDetail::pdfRequested);
    if (draft && shown.mayEdit) {
        // Issuing takes two clicks: the first opens the question by setting m_asking and
        // redrawing, and issueConfirmed() goes out from the second button alone.
        if (!m_asking) {
            connect(button("documentIssue", "inv.issue", true), &QPushButton::clicked, this, [this] {
                m_asking = true;
                // Replaces the sheet that holds the clicked button, so the old sheet must outlive
                // this click.
                show(m_shown);
            });
        } else {
            auto* question = ui::makeLabel(QStringLiteral("documentIssueQuestion"), QString(), content, Qt::PlainText);
            question->setText(i18n::t("inv.issue_confirm"));
            actions->addWidget(question);
            connect(button("documentIssueYes", "inv.issue_yes", true), &QPushButton::clicked, this, [this] {
                // Cleared before the signal, so that a redraw caused by the action does not ask
                // again. There is no redraw here; the owner's next show() brings it.
                m_asking = false;
                emit issueConfirmed();
            });
            connect(button("documentIssueCancel", "inv.cancel", false), &QPushButton::clicked, this, [this] {
                m_asking = false;
                show(m_shown);
            });
        }
    }
    // Does not look at the status, so a draft quote offers both issuing and converting.
    if (textOf(d, "kind") == QLatin1String("quote") && shown.mayEdit)
        connect(button("documentConvert", "inv.convert", true), &QPushButton::clicked, this, &DocumentDetail::convertRequested);
    // Needs an issued document and a customer with an e-mail address.
    if (!draft && shown.mayEdit && !textOf(customer, "email").isEmpty())
        connect(button("documentEmail", "inv.email", false), &QPushButton::clicked, this, &DocumentDetail::emailRequested);
    auto* panel = ui::makeButton(QStringLiteral("documentPanel"),
                                 theme::sheet(QStringLiteral("QPushButton { color: @accentStrong; font-weight: 600; border: none;"
                                                             " background: transparent; } QPushButton:disabled { color: @subtle; }")),
                                 content, i18n::t(draft && shown.mayEdit ? "inv.edit_panel" : "inv.open_panel"));
    panel->setEnabled(shown.free);
    // Copied into the handler because the click comes after this call has ended. An id of 17 gives
    // "invoices/17".
    const QString section = QStringLiteral("invoices/") + textOf(d, "id");
    connect(panel, &QPushButton::clicked, this, [this, section] { emit panelRequested(section); });
    actions->addWidget(panel, 0, Qt::AlignLeading);
    sheet->addLayout(actions);
    m_sheets.show();
}
