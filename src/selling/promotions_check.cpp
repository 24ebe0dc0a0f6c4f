/*
 * Numbers each question to the server so that a late reply can be told from the current one.
 * start() hands out the number, and answer() or fail() settles the check once, while it is still
 * Checking and the number matches. allowsCharge() reads the settled status; hasPromotions() and
 * promotionsRequestLines() keep no state of their own.
 */
#include "selling/promotions_check.h"

#include "base/json_fields.h"

namespace selling {

std::optional<int> PromotionsCheck::start(bool online, bool hasRegister) {
    ++m_question;  // any answer still in flight now belongs to an older question
    m_online = online;
    m_error = nullptr;
    if (!online || !hasRegister) {
        m_status = PromotionsStatus::None;
        return std::nullopt;
    }
    m_status = PromotionsStatus::Checking;
    return m_question;
}

bool PromotionsCheck::answer(int question, const Json& body) {
    // A second reply to the same question is dropped too, since the first one moved the status out
    // of Checking.
    if (question != m_question || m_status != PromotionsStatus::Checking) return false;
    m_status = hasPromotions(body) ? PromotionsStatus::Some : PromotionsStatus::None;
    return true;
}

bool PromotionsCheck::fail(int question, std::exception_ptr error) {
    if (question != m_question || m_status != PromotionsStatus::Checking) return false;
    m_status = PromotionsStatus::Failed;
    m_error = std::move(error);
    return true;
}

bool PromotionsCheck::allowsCharge(bool onlineNow) const {
    return m_status == PromotionsStatus::None && m_online == onlineNow;
}

bool hasPromotions(const Json& body) {
    if (!body.is_object()) return false;
    const auto found = body.find("line_discounts");
    if (found == body.end() || !found->is_array()) return false;
    for (const auto& discount : *found) {
        // An entry that yields no number counts as 0, so it can't turn the result into a
        // promotion.
        if (json_fields::numberOf(discount).value_or(0) > 0) return true;
    }
    return false;
}

Json promotionsRequestLines(const Cart& cart) {
    Json lines = Json::array();
    for (const SaleLine& line : saleLines(cart)) {
        Json json = line;
        json.erase("description");
        json.erase("sku");
        json.erase("picks");
        lines.push_back(std::move(json));
    }
    return lines;
}

}  // namespace selling
