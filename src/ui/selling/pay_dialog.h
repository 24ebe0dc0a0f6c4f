#pragma once
// The pay dialog: how the customer pays the ticket (cash, card, mixed,
// transfer, cheque or other), the amounts that follow from it, the checks made
// before money is taken (promotions, the seller's discount limit, the card
// terminal's open questions) and the confirm button that ends in the engine's
// charge. It works on a copy of the cart taken when it opened.
//
// It refuses to close while a charge or the card terminal is at work, and
// while the cashier still has to say whether the terminal charged.
//
// Its panels are widgets of their own (the ways to pay, the figures, the card
// terminal's part, what is typed); the way from confirm to the charge is in
// pay_confirm_flow.cpp.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

#include "operators/operators.h"
#include "selling/cart.h"
#include "selling/charge.h"
#include "selling/pay_figures.h"
#include "selling/promotions_check.h"
#include "ui/selling/discount_dialog.h"
#include "ui/kit/modal.h"
#include "engine/card_step.h"

class Engine;
class PayAmounts;
class PayEntryPanel;
class PayModes;
class PayTerminalPanel;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class PayDialog : public Modal {
    Q_OBJECT
public:
    PayDialog(Engine& engine, selling::Cart cart, QWidget* parent = nullptr);
    ~PayDialog() override;

    const selling::Cart& cart() const { return m_cart; }
    const selling::PayFigures& figures() const { return m_figures; }
    QString mode() const { return QString::fromStdString(m_inputs.mode); }
    // A charge or the card terminal is at work for this dialog.
    bool busy() const;
    selling::PromotionsStatus promotionsStatus() const { return m_promotions.status(); }
    const terminal::CardStep& cardStep() const { return *m_card; }

signals:
    // The sale was charged; the dialog closes after this.
    void charged(const selling::ChargeResult& result);
    // The online charge got no answer: its fate is settled later. The dialog
    // closes after this.
    void uncertain();

public slots:
    // "pay.confirm" pressed.
    void confirm();
    void setMode(const QString& mode);
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Flight;
    static QCoro::Task<void> checkPromotions(QPointer<PayDialog> self, int question,
                                             std::string registerId, Json lines);
    static QCoro::Task<void> recheckPromotions(QPointer<PayDialog> self);
    static QCoro::Task<void> proceed(QPointer<PayDialog> self,
                                     std::shared_ptr<terminal::CardStep> card,
                                     selling::Cents cardCents, bool recheck);
    static QCoro::Task<void> settleStep(QPointer<PayDialog> self, terminal::StepResult result,
                                        QString failure);
    static QCoro::Task<void> answer(QPointer<PayDialog> self,
                                    std::shared_ptr<terminal::CardStep> card, bool paid);
    static QCoro::Task<void> chargeSale(QPointer<PayDialog> self,
                                        std::optional<selling::Cents> bankCents);
    static QCoro::Task<void> cardAction(QPointer<PayDialog> self,
                                        std::shared_ptr<terminal::CardStep> card, int action);

    void build();
    void recompute();
    void refresh();
    void retranslate();
    void startPromotionsCheck();
    void onEngineChanged();
    void handleStep(bool afterAuthorization);
    void askAuthorization();
    void afterStep(const terminal::StepResult& result);
    void setError(const QString& text);
    // Locked: the modes and amounts take no changes.
    bool entriesLocked() const;
    double sellerLimit() const;

    Engine& m_engine;
    selling::Cart m_cart;
    std::string m_currency;
    bool m_stampDuty = false;
    selling::PayInputs m_inputs;
    selling::PayFigures m_figures;
    selling::PromotionsCheck m_promotions;
    bool m_checkedOnline = false;  // the connection state of the latest promotions check
    bool m_wasOnline = false;
    std::shared_ptr<terminal::CardStep> m_card;
    std::optional<DiscountAuthorization> m_authorization;
    std::optional<double> m_authorizedPercent;
    int m_running = 0;      // confirm routes, answers and card actions in flight
    bool m_charging = false;
    bool m_charged = false;
    QString m_error;
    QPointer<DiscountDialog> m_discount;
    QTimer* m_poll = nullptr;

    PayModes* m_modes = nullptr;
    PayAmounts* m_amounts = nullptr;
    QLabel* m_offlineNote = nullptr;
    QLabel* m_needsAuthorization = nullptr;
    PayTerminalPanel* m_terminal = nullptr;
    QLabel* m_promotionsPanel = nullptr;
    QWidget* m_failedBox = nullptr;
    QLabel* m_promotionsError = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_errorLabel = nullptr;
    PayEntryPanel* m_entry = nullptr;
    QPushButton* m_confirm = nullptr;
};
