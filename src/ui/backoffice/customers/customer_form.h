#pragma once
// Creating a customer or changing one's basic details: the kind, the name
// (required), the contact and address fields and the notes. The save sends
// only what changed; errors stay on the form with its values.

#include <QWidget>
#include <map>
#include <string>

#include "backoffice/customers/customers.h"
#include "base/json.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CustomerForm : public QWidget {
    Q_OBJECT
public:
    explicit CustomerForm(QWidget* parent = nullptr);

    // Starts the form on `record` (null: a new customer).
    void start(const Json& record);
    const Json& editing() const { return m_record; }
    customers::Form values() const;
    // The save is allowed: a name, online and not saving.
    void setState(bool online, bool saving, const QString& error);
    void retranslate();

signals:
    void saveRequested(const Json& editing, const Json& body);
    void cancelRequested();

private:
    bool canSave() const;
    void submit();

    Json m_record = nullptr;
    bool m_online = false;
    bool m_saving = false;
    QLabel* m_title;
    QLabel* m_error;
    QPushButton* m_individual;
    QPushButton* m_company;
    QButtonGroup* m_kinds;
    std::map<std::string, QLabel*> m_labels;
    std::map<std::string, QLineEdit*> m_fields;
    QPlainTextEdit* m_notes;
    QLabel* m_notesLabel;
    QLabel* m_kindLabel;
    QLabel* m_hint;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_close;
};
