/*
 * Takes a typed number and hands it out trimmed through a signal, leaving the look-up and the
 * closing to whoever listens. OK is the gate: it starts off, typing switches it by whether the
 * trimmed text is empty, and submit() passes only while it is on. After a submission the dialog
 * stays open, and showFailure() puts the reason under the field and opens the gate again.
 */
#include "ui/selling/serial_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/kit/language.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

SerialDialog::SerialDialog(const QString& articleTitle, QWidget* parent) : Modal(parent) {
    setObjectName(QStringLiteral("serialDialog"));
    setTitle(i18n::t(QStringLiteral("serial.title"), {{QStringLiteral("title"), articleTitle}}));
    // Wide enough for a long article name and the server's reason beneath.
    setMinimumWidth(theme::kSmallestWidth / 2);
    m_field = ui::makeField(
        QStringLiteral("serial"),
        theme::sheet(QStringLiteral("QLineEdit { font-size: @fontControl; border: @hairline solid"
                                    " @line; border-radius: @radiusS; padding: 0 @space12;"
                                    " background: @surface; min-height: @touchL; }"
                                    "QLineEdit:focus { border: @stroke solid @accent; }")),
        this);
    m_field->setPlaceholderText(QStringLiteral("IMEI / SN"));
    ui::keepLeftToRight(m_field);
    body()->addWidget(m_field);
    // The server's own words when the look-up failed: shown as they are.
    m_error = ui::makeLabel(QStringLiteral("error"), modal_style::error(), this, Qt::PlainText);
    m_error->hide();
    body()->addWidget(m_error);
    m_ok = ui::makeButton(QStringLiteral("ok"), modal_style::button(), this,
                          i18n::t(QStringLiteral("ok")));
    m_ok->setEnabled(false);
    body()->addWidget(m_ok);
    connect(m_field, &QLineEdit::textChanged, this,
            [this] { m_ok->setEnabled(!m_field->text().trimmed().isEmpty()); });
    connect(m_ok, &QPushButton::clicked, this, &SerialDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &SerialDialog::submit);
    m_field->setFocus();
}

// Reached from the OK button and from Enter. Enter fires whatever OK's state, so the check below
// is what keeps blank text, such as three spaces, from being sent.
void SerialDialog::submit() {
    if (!m_ok->isEnabled()) return;
    // Off before the signal goes out: a listener that answers at once with showFailure() must have
    // its re-enabling come last.
    m_ok->setEnabled(false);
    emit submitted(m_field->text().trimmed());
}

void SerialDialog::showFailure(const QString& text) {
    m_error->setText(text);
    m_error->show();
    adjustSize();  // the reason is read whole, not cut at the dialog's first height
    m_ok->setEnabled(true);
}
