#pragma once
// Whether the web panel would give this ticket an automatic promotion. The till
// cannot compute promotions, so such a ticket is charged in the panel instead.
// The pay dialog asks when it opens and again whenever the connection state
// changes; only the answer to the latest question counts, and a result is good
// only for the connection state it was obtained in.

#include <exception>
#include <optional>

#include "base/json.h"
#include "selling/cart.h"

namespace selling {

enum class PromotionsStatus {
    Checking,  // waiting for the server
    None,      // no line would get a discount: the sale may be charged
    Some,      // some line would: the dialog keeps the "pay.promotions_panel" warning
    Failed,    // the question failed: show error() with a "pay.promotions_retry" button
};

class PromotionsCheck {
public:
    // Starts a new check, forgetting any question still in flight. Online with a
    // register the server must be asked: the result is Checking and the number
    // of the question is returned. Otherwise the result is None at once.
    std::optional<int> start(bool online, bool hasRegister);

    // The server's answer to question `question` (its body, with
    // "line_discounts"), or its failure. Returns false, changing nothing, when
    // that question is no longer the latest.
    bool answer(int question, const Json& body);
    bool fail(int question, std::exception_ptr error);

    PromotionsStatus status() const { return m_status; }
    std::exception_ptr error() const { return m_error; }
    // The sale may be charged: the result is None and was obtained in the
    // connection state the device is in now.
    bool allowsCharge(bool onlineNow) const;

private:
    int m_question = 0;
    bool m_online = false;
    PromotionsStatus m_status = PromotionsStatus::Checking;
    std::exception_ptr m_error;
};

// True when the server's answer gives any line a discount above 0.
bool hasPromotions(const Json& body);

// The lines to send with the question: the sale lines without description, sku
// and picks.
Json promotionsRequestLines(const Cart& cart);

}  // namespace selling
