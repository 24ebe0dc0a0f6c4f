#pragma once
// One purchase document beside the list: its kind and number, pills, facts
// (supplier, register, dates, payment), lines and totals with the
// withholding kept back, notes, and its actions: the payment form of an
// unpaid registered invoice, "not paid" for a paid one, and the panel link.

#include <QDate>
#include <QPointer>
#include <QWidget>

#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class QScrollArea;
class QVBoxLayout;

class PurchaseDetail : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseDetail(QWidget* parent = nullptr);

    struct Shown {
        Json document = nullptr;  // null: still loading (or failed, with `error`)
        QString error;
        bool mayEdit = false;
        bool online = false;
        bool busy = false;
        QDate today;
    };
    void show(const Shown& shown);
    // Whether the payment form is open.
    bool paying() const { return m_paying; }
    // Closes the payment form (after its answer).
    void closeForm();

signals:
    void closeRequested();
    void payRequested(const QString& method, const QDate& day);
    void unpayRequested();
    void panelRequested(const QString& section);

private:
    void addPaymentForm(QVBoxLayout* actions, QWidget* content);

    QScrollArea* m_scroll;
    bo::DetailSheet m_sheets;
    bool m_paying = false;
    QString m_method;
    QDate m_day;
    Shown m_shown;
};
