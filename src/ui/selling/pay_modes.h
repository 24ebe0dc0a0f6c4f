#pragma once
// The pay dialog's ways to pay (cash, card, mixed, transfer, cheque, other),
// three to a row; the one in use is checked.

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class QEvent;
class QPushButton;

class PayModes : public QWidget {
    Q_OBJECT
public:
    explicit PayModes(QWidget* parent = nullptr);

    // Checks `mode`; a locked dialog takes no other.
    void setState(const std::string& mode, bool locked);

signals:
    void chosen(const QString& mode);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::vector<std::pair<std::string, QPushButton*>> m_modes;
};
