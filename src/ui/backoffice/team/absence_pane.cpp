/*
 * Collects one absence, with its person, kind, two days and note, and hands it over as a request
 * body without sending it itself. The owner calls start() to fill the form for the signed-in
 * member, then setState() whenever the connection, a running request or an error changes. values()
 * gathers the fields, canSend() judges them, and submit() emits the body when that passes. Whether
 * the member is a manager decides the texts and whether a person can be chosen.
 */
#include "ui/backoffice/team/absence_pane.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "backoffice/fields.h"
#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// The note of an absence, as the server keeps it.
constexpr int kNoteMost = 500;

QString comboStyle() {
    return theme::sheet(QStringLiteral("QComboBox, QDateEdit { font-size: @fontBody; padding: 0 @space12; }"));
}

}  // namespace

AbsencePane::AbsencePane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("teamAbsenceForm"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(bo::cardStyle(objectName()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::kSpace4, theme::kSpace4, theme::kSpace4, theme::kSpace4);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(this, theme::kSpace8, theme::kSpace12);
    scroll.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll.area);
    QWidget* content = scroll.content;
    QVBoxLayout* column = scroll.column;
    column->setContentsMargins(theme::kSpace14, theme::kSpace10, theme::kSpace14, theme::kSpace10);

    auto* head = new QHBoxLayout();
    m_title = ui::makeLabel(QStringLiteral("teamFormTitle"), theme::sectionTitleStyle(), content, Qt::PlainText);
    head->addWidget(m_title, 1);
    m_close = bo::makeCloseButton(QStringLiteral("teamFormClose"), content);
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);
    m_error = bo::makeNotice(QStringLiteral("teamFormError"), bo::Tone::Error, content);
    column->addWidget(m_error);

    // The label is passed by reference to the member pointer, so the helper both creates it and
    // stores it for retranslate(). Calls add to the column at once, so their order is the order on
    // screen.
    const auto labelled = [&](const char* name, QLabel*& label, QWidget* field) {
        label = ui::makeLabel(QString::fromLatin1(name) + QStringLiteral("Label"), bo::captionStyle(), content, Qt::PlainText);
        column->addWidget(label);
        column->addWidget(field);
    };
    m_person = new QComboBox(content);
    m_person->setObjectName(QStringLiteral("teamFormPerson"));
    m_kind = new QComboBox(content);
    m_kind->setObjectName(QStringLiteral("teamFormKind"));
    // The kind's key is the item's data and is what values() reads; the visible text is filled by
    // retranslate().
    for (const QString& kind : team::absenceKinds()) m_kind->addItem(QString(), kind);
    for (QComboBox* choice : {m_person, m_kind}) {
        choice->setMinimumHeight(theme::kFieldHeight);
        choice->setStyleSheet(comboStyle());
    }
    labelled("teamFormPerson", m_personLabel, m_person);
    labelled("teamFormKind", m_kindLabel, m_kind);

    // The two days side by side: the last one can never be set before the first.
    auto* days = new QGridLayout();
    days->setHorizontalSpacing(theme::kSpace12);
    days->setVerticalSpacing(theme::kSpace4);
    m_fromLabel = ui::makeLabel(QStringLiteral("teamFormFromLabel"), bo::captionStyle(), content, Qt::PlainText);
    m_toLabel = ui::makeLabel(QStringLiteral("teamFormToLabel"), bo::captionStyle(), content, Qt::PlainText);
    m_from = new QDateEdit(content);
    m_from->setObjectName(QStringLiteral("teamFormFrom"));
    m_to = new QDateEdit(content);
    m_to->setObjectName(QStringLiteral("teamFormTo"));
    for (QDateEdit* day : {m_from, m_to}) {
        day->setCalendarPopup(true);
        // A date reads left to right in every language, as the amounts do.
        day->setLayoutDirection(Qt::LeftToRight);
        day->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        day->setMinimumHeight(theme::kFieldHeight);
        day->setStyleSheet(comboStyle());
        // A changed day may make the form valid or not, so the button is judged again. The present
        // flags and error text are passed back unchanged, since setState() would otherwise clear
        // the message.
        connect(day, &QDateEdit::dateChanged, this, [this] { setState(m_online, m_busy, m_error->text()); });
    }
    // Raising the minimum also moves the last day when it falls below: with both on the 10th, a
    // first day set to the 12th takes the last one to the 12th. That move signals a change in
    // turn, so the button is finally judged on the corrected pair.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate& from) { m_to->setMinimumDate(from); });
    days->addWidget(m_fromLabel, 0, 0);
    days->addWidget(m_toLabel, 0, 1);
    days->addWidget(m_from, 1, 0);
    days->addWidget(m_to, 1, 1);
    column->addLayout(days);

    m_notes = bo::makeNotesField(QStringLiteral("teamFormNotes"), kNoteMost, content);
    labelled("teamFormNotes", m_notesLabel, m_notes);
    m_hint = ui::makeLabel(QStringLiteral("teamFormHint"), bo::noteStyle(), content, Qt::PlainText);
    column->addWidget(m_hint);

    auto* actions = new QHBoxLayout();
    m_send = ui::makeButton(QStringLiteral("teamFormSend"), bo::primaryButtonStyle(), content);
    m_cancel = ui::makeButton(QStringLiteral("teamFormCancel"), theme::choiceButtonStyle(), content);
    actions->addWidget(m_send);
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);

    connect(m_send, &QPushButton::clicked, this, &AbsencePane::submit);
    connect(m_cancel, &QPushButton::clicked, this, &AbsencePane::closeRequested);
    connect(m_close, &QPushButton::clicked, this, &AbsencePane::closeRequested);
    // This writes to nearly every widget of the form, so it has to come after all of them are
    // built.
    retranslate();
}

// Prepares the form for a new absence and drops what was typed before. The list of people is
// filled from the balances for a manager alone; for others it stays empty, which hides the field
// and makes values() fall back on the member's own id.
void AbsencePane::start(const Json& answer, const QDate& today) {
    m_me = backoffice::textOf(answer, "me");
    m_manager = answer.is_object() && answer.value("can_manage", false) == true;
    m_person->clear();
    const Json balances = answer.is_object() ? answer.value("saldos", Json::array()) : Json::array();
    if (m_manager && balances.is_array()) {
        for (const Json& balance : balances) {
            const QString id = backoffice::textOf(balance, "member_id");
            // An entry without an id is left out, because the id is what the request names the
            // person by.
            if (!id.isEmpty()) m_person->addItem(backoffice::textOf(balance, "name"), id);
        }
    }
    // A manager starts on their own entry. If it is not in the list, findData gives -1 and the
    // first person is taken; on an empty list index 0 selects nothing.
    const int mine = m_person->findData(m_me);
    m_person->setCurrentIndex(mine >= 0 ? mine : 0);
    const bool choose = m_person->count() > 0;
    m_personLabel->setVisible(choose);
    m_person->setVisible(choose);
    m_kind->setCurrentIndex(0);
    // The old minimum must go first. If it were still the 20th and today the 12th, the field would
    // refuse the 12th and stay at the 20th.
    m_to->clearMinimumDate();
    m_from->setDate(today);
    m_to->setDate(today);
    // The connection to the first day sets this too, but not when that field already showed today,
    // since then no change is signalled.
    m_to->setMinimumDate(today);
    m_notes->clear();
    // The title, hint and button text depend on m_manager, which may have changed since the last
    // use.
    retranslate();
    setState(m_online, false, QString());
    m_kind->setFocus();
}

team::AbsenceForm AbsencePane::values() const {
    team::AbsenceForm form;
    form.me = m_me;
    form.memberId = m_person->count() > 0 ? m_person->currentData().toString() : m_me;
    form.tipo = m_kind->currentData().toString();
    form.from = m_from->date();
    form.to = m_to->date();
    form.nota = m_notes->toPlainText();
    return form;
}

// Three conditions must hold together: a connection, no request under way and fields that the team
// rules accept.
bool AbsencePane::canSend() const {
    return m_online && !m_busy && team::canSend(values());
}

// The one place where the flags, the notice and the button change together. An empty error hides
// the notice, so a caller that wants to keep the message must pass it again.
void AbsencePane::setState(bool online, bool busy, const QString& error) {
    m_online = online;
    m_busy = busy;
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    if (m_send) {
        m_send->setEnabled(canSend());
        m_send->setText(sendText());
    }
}

QString AbsencePane::sendText() const {
    // Waiting comes before the role: while a request runs, a manager and any other member see the
    // same text.
    return i18n::t(m_busy ? "wait" : m_manager ? "team.save" : "team.send");
}

void AbsencePane::submit() {
    // The fields are judged again at the click, since the button's state dates from the last
    // setState().
    if (!canSend()) return;
    emit sendRequested(team::requestBody(values()));
}

// Changes texts alone and leaves the selections, days and note as they are, so it can run with a
// half-filled form. People's names come from the answer and need no translation.
void AbsencePane::retranslate() {
    m_title->setText(i18n::t(m_manager ? "team.add_absence" : "team.ask_holidays"));
    m_close->setAccessibleName(i18n::t("inv.close"));
    m_close->setToolTip(i18n::t("inv.close"));
    m_personLabel->setText(i18n::t("team.person"));
    m_kindLabel->setText(i18n::t("team.kind"));
    for (int i = 0; i < m_kind->count(); ++i)
        m_kind->setItemText(i, i18n::t(QStringLiteral("team.kind.") + m_kind->itemData(i).toString()));
    m_kind->setAccessibleName(i18n::t("team.kind"));
    m_person->setAccessibleName(i18n::t("team.person"));
    m_fromLabel->setText(i18n::t("team.from"));
    m_toLabel->setText(i18n::t("team.to"));
    m_from->setAccessibleName(i18n::t("team.from"));
    m_to->setAccessibleName(i18n::t("team.to"));
    m_notesLabel->setText(i18n::t("cus.notes"));
    m_notes->setAccessibleName(i18n::t("cus.notes"));
    m_hint->setText(i18n::t(m_manager ? "team.form_hint_manager" : "team.form_hint"));
    m_send->setText(sendText());
    m_cancel->setText(i18n::t("inv.cancel"));
}
