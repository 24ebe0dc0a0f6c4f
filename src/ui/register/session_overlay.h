#pragma once
// The register overlay: the session's figures and its actions (cash put into
// or taken out of the drawer, opening the drawer, reading the session again,
// closing the till with the counted cash). Cash in and out and the close are
// pages of the same overlay; a success goes back to the menu with its text.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "ui/kit/modal.h"

class ActionRunner;
class Engine;
struct EngineState;
class Keypad;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class SessionOverlay : public Modal {
    Q_OBJECT
public:
    enum class Page { Menu, CashIn, CashOut, Close };

    explicit SessionOverlay(Engine& engine, QWidget* parent = nullptr);

    Page page() const { return m_page; }
    void showPage(Page page);

    QPushButton* menuButton(Page page) const;
    QPushButton* drawerButton() const { return m_drawer; }
    QPushButton* refreshButton() const { return m_refresh; }
    Keypad* cashKeypad() const { return m_cashPad; }
    QLineEdit* reasonField() const { return m_reason; }
    Keypad* countKeypad() const { return m_countPad; }
    QLineEdit* notesField() const { return m_notes; }
    // The visible error of the current page, or nothing.
    QString errorText() const;
    // The text of the last success shown on the menu.
    QString savedText() const;
    bool busy() const;

signals:
    // The session was closed on the server; `summary` reads "Caja cerrada.
    // Diferencia: …" for the cashier; `shortage` when the count fell short of
    // the expected cash. The overlay closes itself.
    void sessionClosed(const QString& summary, bool shortage);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> moveCash(QPointer<SessionOverlay> self, std::string type,
                                      double amount, std::string reason);
    static QCoro::Task<void> openDrawer(QPointer<SessionOverlay> self);
    static QCoro::Task<void> readAgain(QPointer<SessionOverlay> self);
    static QCoro::Task<void> readFigures(QPointer<SessionOverlay> self);
    // Reads the session again in the background, so that the menu's figures
    // are those of now and not of when they were last read; a failure leaves
    // the figures as they are.
    void readFiguresQuietly();
    static QCoro::Task<void> closeTill(QPointer<SessionOverlay> self, double counted,
                                       std::string notes);

    void switchTo(Page page);
    void submitCash();
    void submitClose();
    void refresh();

    Engine& m_engine;
    Page m_page = Page::Menu;
    bool m_closing = false;
    bool m_reading = false;
    bool m_readPending = false;
    // What the figures were last read after: a sale ending, events sent.
    bool m_wasCharging = false;
    int m_lastUnsent = 0;
    ActionRunner* m_runner;
    QStackedWidget* m_pages;

    QLabel* m_salesCaption;
    QLabel* m_sales;
    QLabel* m_expectedCaption;
    QLabel* m_expected;
    QLabel* m_saved;
    QPushButton* m_cashIn;
    QPushButton* m_cashOut;
    QPushButton* m_drawer;
    QPushButton* m_refresh;
    QPushButton* m_close;
    QLabel* m_menuError;

    Keypad* m_cashPad;
    QLineEdit* m_reason;
    QLabel* m_cashError;

    QLabel* m_unsent;
    QWidget* m_closeForm;
    Keypad* m_countPad;
    QLineEdit* m_notes;
    QLabel* m_closeError;
};

// An amount in the store's currency ("12,30 €", "1234,50 DA").
QString stateMoney(const EngineState& state, double amount);
