#pragma once
// One customer record beside the list: its kind and name, its badges, its
// facts, its notes, what it owes from sales on credit (for people with the
// till right), and the links to change it here or in the web panel.

#include <QPointer>
#include <QWidget>
#include <string>

#include "base/json.h"
#include "ui/backoffice/view_parts.h"

class QVBoxLayout;

class CustomerDetail : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDetail(QWidget* parent = nullptr);

    struct Shown {
        Json record = nullptr;
        Json credit = nullptr;  // null: no credit section
        QString error;
        bool mayEdit = false;
        bool online = false;
        std::string currency = "eur";
    };
    void show(const Shown& shown);

signals:
    void closeRequested();
    void editRequested();
    void panelRequested(const QString& section);

private:
    static QWidget* creditCard(const Shown& shown, QWidget* content);
    bo::DetailSheet m_sheets;
};
