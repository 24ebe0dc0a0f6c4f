#pragma once
// Asking for the IMEI or serial number of the unit sold, for an article whose
// units are tracked one by one. The page looks the unit up; the dialog shows
// why a number was not taken and lets the cashier try another.

#include "ui/kit/modal.h"

class QLabel;
class QLineEdit;

class SerialDialog : public Modal {
    Q_OBJECT
public:
    SerialDialog(const QString& articleTitle, QWidget* parent = nullptr);

    // The look-up of the number sent failed: why, and OK works again.
    void showFailure(const QString& text);

signals:
    // OK or Enter with a number typed; OK waits for showFailure or the close.
    void submitted(const QString& serial);

private:
    void submit();

    QLineEdit* m_field;
    QLabel* m_error;
    QPushButton* m_ok;
};
