#pragma once
// One supplier beside the supplier book: its tax id above its name, its
// trade name, address, phone, e-mail, payment terms, IBAN and notes, the
// button that lists its purchases and the link to the panel's suppliers.

#include <QWidget>

#include "base/json.h"

class QLabel;
class QPushButton;
class QGridLayout;

class SupplierDetail : public QWidget {
    Q_OBJECT
public:
    explicit SupplierDetail(QWidget* parent = nullptr);
    void show(const Json& supplier, bool online);

signals:
    void closeRequested();
    void purchasesRequested(const std::string& id, const QString& name);
    void panelRequested(const QString& section);

private:
    QLabel* m_taxId;
    QLabel* m_name;
    QGridLayout* m_facts;
    QLabel* m_notes;
    QPushButton* m_purchases;
    QPushButton* m_panel;
    Json m_supplier = nullptr;
};
