/*
 * Plays the platform's side of the team calls in memory: a request goes in, and its path selects a
 * JSON answer built from a small member table. Signing in as an operator gives a token with the
 * member id inside it, and the member-record call reads the id back from that token, so no session
 * is kept. Sign-in and discount authorisation share one count of wrong PINs per member, which
 * lasts as long as the object. A separate helper writes the records of a registered till, so an
 * engine can start against these answers without registering first.
 */
#pragma once
// The platform's team calls (who may take a register, operator sign-in, the
// member record, discount authorisation) for a few members with PINs, to
// answer a test::HttpFake.

#include <map>
#include <string>

#include "base/json.h"
#include "http_fake.h"

namespace test {

// The limit is a percentage, compared directly with the discount a request asks for; levels is a
// JSON object from area to level, passed on unchanged.
struct TeamMember {
    std::string name;
    std::string pin;
    double max_discount;
    Json levels;
};

// The team calls of the platform, for the members it knows.
class FakeTeam {
public:
    // Keyed by member id, which is also the order of the operator list. The two limits differ, so
    // a 20 % discount passes with m1 and is refused with m2.
    std::map<std::string, TeamMember> members{
        {"m1", {"Lucía", "1234", 50, {{"tpv", "manage"}}}},
        {"m2", {"Javier", "2468", 10, {{"tpv", "edit"}}}},
    };
    // Fails the member-record call alone; listing, sign-in and authorisation still answer.
    bool meFails = false;
    static constexpr int kPinAttempts = 5;
    // Wrong PINs in a row by member id. No clock releases a lock here: it stays until the entry is
    // reset or removed.
    std::map<std::string, int> pinFailures;

    FakeResponse answer(const FakeRequest& request) {
        // The query is cut off before matching, so "/vendor/equipo/me?x=1" is answered as
        // "/vendor/equipo/me".
        const QByteArray path = request.target.split('?').value(0);
        const Json body =
            request.body.isEmpty() ? Json(nullptr) : Json::parse(request.body.toStdString());
        if (path == "/vendor/equipo/operadores") {
            Json list = Json::array();
            for (const auto& [id, m] : members)
                list.push_back(
                    {{"member_id", id}, {"name", m.name}, {"max_discount", m.max_discount}});
            return ok({{"operators", list}});
        }
        // Both calls check the PIN the same way and need a JSON object as body, since value()
        // throws on null. They part only once the PIN has matched.
        if (path == "/vendor/equipo/operador" || path == "/vendor/equipo/autorizar-descuento") {
            const auto it = members.find(body.value("member_id", ""));
            if (it == members.end()) return refused(403, "No existe", "MEMBER_NOT_FOUND");
            // As the platform counts them: the fifth wrong PIN in a row locks it.
            int& failures = pinFailures[it->first];
            // Tested before the PIN is compared, so a locked member is refused even with the right
            // one.
            if (failures >= kPinAttempts)
                return refused(403, "PIN bloqueado 15 minutos por demasiados intentos",
                               "PIN_LOCKED");
            // With a limit of 5, the first four wrong PINs report 4, 3, 2 and 1 remaining; the
            // fifth answers PIN_LOCKED instead of 0 remaining.
            if (it->second.pin != body.value("pin", "")) {
                ++failures;
                if (failures >= kPinAttempts)
                    return refused(403, "PIN bloqueado 15 minutos por demasiados intentos",
                                   "PIN_LOCKED");
                return refused(403, "PIN incorrecto", "PIN_WRONG",
                               {{"remaining", kPinAttempts - failures}});
            }
            // Reset before the discount limit is looked at: a right PIN ends the run of failures
            // even when the discount is then refused.
            failures = 0;
            if (path == "/vendor/equipo/operador") {
                // The expiry is a fixed instant, not counted from the time of the call.
                return ok({{"token", "tok-" + it->first},
                           {"expires_at", "2024-03-10T17:00:00.000Z"},
                           {"operator", {{"member_id", it->first}, {"name", it->second.name}}}});
            }
            // A discount equal to the limit passes: m2 may authorise 10 but not 10.5. A request
            // without a percentage counts as 0.
            if (it->second.max_discount < body.value("discount_percent", 0.0)) {
                return refused(403, "Esa persona no puede autorizar un descuento tan grande",
                               "DISCOUNT_LIMIT");
            }
            return ok(
                {{"token", "disc-" + it->first}, {"authorized_by", {{"name", it->second.name}}}});
        }
        if (path == "/vendor/equipo/me") {
            if (meFails) return refused(500, "Fallo interno", "INTERNAL");
            const std::string token = request.header("x-quelvo-operador").toStdString();
            // "tok-m1" gives "m1". Without a dash find() returns npos, npos + 1 wraps to 0, and
            // the whole token is looked up as an id.
            const auto it = members.find(token.substr(token.find('-') + 1));
            if (token.empty() || it == members.end())
                return refused(401, "Sin operador", "NO_OPERATOR");
            return ok({{"me",
                        {{"member_id", it->first},
                         {"max_discount", it->second.max_discount},
                         {"levels", it->second.levels},
                         {"is_owner", false}}}});
        }
        return refused(404, "No existe", "NOT_FOUND");
    }

private:
    static FakeResponse ok(const Json& body) {
        FakeResponse response;
        response.body = QByteArray::fromStdString(body.dump());
        return response;
    }
    // The message and code are written into extra, so further fields such as "remaining" sit
    // beside them at the top level of the answer.
    static FakeResponse refused(int status, const std::string& message, const std::string& code,
                                Json extra = Json::object()) {
        FakeResponse response;
        response.status = status;
        extra["message"] = message;
        extra["code"] = code;
        response.body = QByteArray::fromStdString(extra.dump());
        return response;
    }
};

// A till signed in to store "s1" as caja@tienda.es (member "m0", till level
// "manage", limit 5 %), registered on register "r1" ("Caja 1"), with no
// operator, talking to `backend`.
inline void seedRegisteredTill(std::map<std::string, std::string>& data,
                               const std::string& backend) {
    // Replaces only the keys written below; other entries already in data stay as they are.
    auto put = [&data](const std::string& key, const Json& value) { data[key] = value.dump(); };
    put("app:config", {{"backend_url", backend}});
    // The account's member "m0" is not in FakeTeam's default table, so it is neither listed as an
    // operator nor able to sign in with a PIN.
    put("app:auth",
        {{"token", "acct"},
         {"email", "caja@tienda.es"},
         {"seller_id", "s1"},
         {"seller_name", "Tienda"},
         {"account", {{"member_id", "m0"}, {"max_discount", 5}, {"levels", {{"tpv", "manage"}}}}}});
    put("app:fiscal", {{"profile", {{"country", "ES"}}}, {"rules", nullptr}});
    put("app:register", {{"id", "r1"}, {"name", "Caja 1"}});
    put("device:book",
        {{"device_id", "d1"},
         {"register_id", "r1"},
         {"last_sequence", 0},
         {"series", {{"id", "se1"}, {"code", "T1"}, {"reset_yearly", false}, {"last_number", 0}}},
         {"revoked", false}});
}

}  // namespace test
