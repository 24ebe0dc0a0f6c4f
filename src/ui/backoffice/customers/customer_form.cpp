/*
 * Builds the form for one customer record and turns what was typed into a save request. A call to
 * start copies the record and fills the inputs from it; values reads them back, and submit emits
 * the copied record together with the changed body. Nothing is sent from here: the owner reports
 * connection, saving and error through setState, which also decides whether the save button is
 * enabled. Most inputs are built from the field list, while the notes have a box of their own and
 * are handled apart.
 */
#include "ui/backoffice/customers/customer_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

CustomerForm::CustomerForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ui::ScrollingColumn scroll = ui::scrollingColumn(this, theme::kSpace8, theme::kSpace12);
    outer->addWidget(scroll.area);
    QWidget* content = scroll.content;
    QVBoxLayout* column = scroll.column;

    auto* head = new QHBoxLayout();
    m_title = ui::makeLabel(QStringLiteral("customerFormTitle"),
                            theme::sheet(QStringLiteral("font-size: @fontSection; font-weight: 700;")), content);
    head->addWidget(m_title, 1);
    m_close = bo::makeCloseButton(QStringLiteral("customerFormClose"), content);
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);
    m_error = bo::makeNotice(QStringLiteral("customerFormError"), bo::Tone::Error, content);
    column->addWidget(m_error);

    m_kindLabel = ui::makeLabel(QStringLiteral("customerFormKindLabel"), bo::captionStyle(), content);
    column->addWidget(m_kindLabel);
    auto* kinds = new QHBoxLayout();
    // A QButtonGroup is exclusive by default, so checking one kind unchecks the other. start
    // relies on this when it checks a single button, and values when it reads m_company alone.
    m_kinds = new QButtonGroup(this);
    m_individual = ui::makeButton(QStringLiteral("customerKindIndividual"), theme::choiceButtonStyle(), content);
    m_company = ui::makeButton(QStringLiteral("customerKindCompany"), theme::choiceButtonStyle(), content);
    for (QPushButton* button : {m_individual, m_company}) {
        button->setCheckable(true);
        m_kinds->addButton(button);
        kinds->addWidget(button);
    }
    kinds->addStretch(1);
    column->addLayout(kinds);

    for (const char* field : customers::formFields()) {
        // The notes get the multi-line box below. m_fields therefore has no entry for them, and
        // start, values and retranslate each deal with them separately.
        if (std::string_view(field) == "notes") continue;
        auto* label = ui::makeLabel(QStringLiteral("customerFormLabel_") + QLatin1String(field), bo::captionStyle(), content);
        auto* edit = ui::makeField(QStringLiteral("customerField_") + QLatin1String(field), theme::fieldStyle(), content);
        edit->setMaxLength(customers::kFieldMost);
        m_labels[field] = label;
        m_fields[field] = edit;
        column->addWidget(label);
        column->addWidget(edit);
        // Typing can fill or empty the name, so the save button is worked out again on each
        // change. The current flags and error are passed back as they stand, which keeps an error
        // visible while the user corrects the values.
        connect(edit, &QLineEdit::textChanged, this, [this] { setState(m_online, m_saving, m_error->text()); });
        connect(edit, &QLineEdit::returnPressed, this, &CustomerForm::submit);
    }
    m_notesLabel = ui::makeLabel(QStringLiteral("customerFormLabel_notes"), bo::captionStyle(), content);
    m_notes = bo::makeNotesField(QStringLiteral("customerField_notes"), customers::kNotesMost, content);
    column->addWidget(m_notesLabel);
    column->addWidget(m_notes);
    m_hint = ui::makeLabel(QStringLiteral("customerFormHint"), bo::noteStyle(), content);
    column->addWidget(m_hint);

    auto* actions = new QHBoxLayout();
    m_save = ui::makeButton(QStringLiteral("customerSave"), bo::primaryButtonStyle(), content);
    m_cancel = ui::makeButton(QStringLiteral("customerCancel"), theme::choiceButtonStyle(), content);
    actions->addWidget(m_save);
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, &CustomerForm::submit);
    connect(m_cancel, &QPushButton::clicked, this, &CustomerForm::cancelRequested);
    connect(m_close, &QPushButton::clicked, this, &CustomerForm::cancelRequested);
    // The labels and buttons were made without texts and get them here, so this has to come after
    // all of them exist.
    retranslate();
}

// m_record is set first because retranslate picks the title from it and submit later compares
// against it. Filling a field can fire textChanged, and so setState with the old error; the
// setState near the end then clears both the error and the saving flag.
void CustomerForm::start(const Json& record) {
    m_record = record;
    const customers::Form form = customers::formFor(record);
    (form.kind == QLatin1String("company") ? m_company : m_individual)->setChecked(true);
    for (auto& [field, edit] : m_fields) edit->setText(form.value(field.c_str()));
    m_notes->setPlainText(form.value("notes"));
    retranslate();
    setState(m_online, false, QString());
    m_fields["name"]->setFocus();
}

customers::Form CustomerForm::values() const {
    customers::Form form = customers::formFor(nullptr);
    form.kind = m_company->isChecked() ? QStringLiteral("company") : QStringLiteral("individual");
    for (const auto& [field, edit] : m_fields) form.set(field.c_str(), edit->text());
    form.set("notes", m_notes->toPlainText());
    return form;
}

// A name of spaces only trims to nothing and blocks the save. at() throws on a missing key, so
// customers::formFields() has to keep its "name" entry.
bool CustomerForm::canSave() const {
    return m_online && !m_saving && !m_fields.at("name")->text().trimmed().isEmpty();
}

// The flags are stored before canSave is called, since it reads them.
void CustomerForm::setState(bool online, bool saving, const QString& error) {
    m_online = online;
    m_saving = saving;
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_save->setEnabled(canSave());
}

// Return in a text field comes here without going through the save button, so the check is
// repeated. m_saving is not set here; it changes when the owner calls setState.
void CustomerForm::submit() {
    if (!canSave()) return;
    emit saveRequested(m_record, customers::changedBody(m_record, values()));
}

void CustomerForm::retranslate() {
    m_title->setText(i18n::t(m_record.is_object() ? "cus.edit_title" : "cus.new_title"));
    m_close->setToolTip(i18n::t("inv.close"));
    m_kindLabel->setText(i18n::t("cus.kind"));
    m_individual->setText(i18n::t("cus.kind.individual"));
    m_company->setText(i18n::t("cus.kind.company"));
    for (auto& [field, label] : m_labels) {
        const QString text = i18n::t(QStringLiteral("cus.") + QString::fromStdString(field));
        label->setText(field == "name" ? text + QStringLiteral(" *") : text);
    }
    m_notesLabel->setText(i18n::t("cus.notes"));
    m_hint->setText(i18n::t("cus.form_hint"));
    m_save->setText(i18n::t("cus.save"));
    m_cancel->setText(i18n::t("inv.cancel"));
}
