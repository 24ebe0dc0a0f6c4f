#pragma once
// The ticket beside the results: the cart's lines with their controls (one
// less, one more, the line discount), the total, the way to empty it, and the
// charge button. The panel edits the cart it is given and reports every change;
// whether charging is allowed is the page's decision.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>

#include "selling/cart.h"

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TicketPanel : public QWidget {
    Q_OBJECT
public:
    explicit TicketPanel(QWidget* parent = nullptr);

    const selling::Cart& cart() const { return m_cart; }
    void setCart(selling::Cart cart);
    void setCurrency(const std::string& currencyCode);

    // The charge button is enabled only with lines and when this is set.
    void setChargeAllowed(bool allowed);
    // The card terminal's banner, shown above the charge button when not empty.
    void setBanner(const QString& text);
    // A banner widget of the page's own (the card terminal's), placed just
    // above the charge button.
    void setBannerWidget(QWidget* banner);

    QPushButton* chargeButton() const { return m_charge; }
    QPushButton* clearButton() const { return m_clear; }
    QString totalText() const;

signals:
    void cartChanged(const selling::Cart& cart);
    void chargeRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Brings the rows, total and texts in line with the cart. A row whose line
    // looks the same is kept, so that a scan builds one row, not the ticket;
    // `fresh` builds every row again (another language or currency).
    void rebuild(bool fresh = false);
    void showLine(const std::string& key);
    QWidget* lineRow(const selling::CartLine& line);
    void edit(selling::Cart cart);
    void askDiscount(const std::string& key);

    selling::Cart m_cart;
    std::string m_currency = "EUR";
    bool m_chargeAllowed = true;
    QLabel* m_heading;
    QPushButton* m_clear;
    QScrollArea* m_scroll;
    QVBoxLayout* m_lines;
    QLabel* m_empty;
    QLabel* m_totalLabel;
    QLabel* m_total;
    QLabel* m_banner;
    QPushButton* m_charge;
    // The rows on screen by line key, with the line each one was built for.
    struct ShownRow {
        QPointer<QWidget> widget;
        selling::CartLine line;
    };
    std::map<std::string, ShownRow> m_rows;
};
