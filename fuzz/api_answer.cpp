// The server client's reading of any answer: the first byte picks the call,
// the second the status (or no answer at all), the rest is the body. Every
// call ends with its value or with one of the client's own failures: ApiError
// (carrying the status and the body's message), NetworkError, or the short
// "Respuesta no válida de Quelvo"; never a JSON library exception.

#include <functional>
#include <vector>

#include "api/client.h"
#include "base/errors.h"
#include "fuzz_support.h"

namespace {

// Drives one client call per input against a made-up answer and judges how the call ends. The
// entry point takes a call from the table in calls() and a status from kStatuses, then has the
// network give that answer to whatever request the client sends. ignoreValue and call turn
// coroutines of different result types into one Call type, so that a byte can index them. After
// fuzz::run, a value is accepted only for a 2xx status, and a failure is rethrown to be sorted by
// its type.
template <typename T>
QCoro::Task<int> ignoreValue(QCoro::Task<T> call) {
    (void)co_await std::move(call);
    co_return 0;
}
// Overload resolution prefers this non-template for a Task<void>, a call that has no value to
// drop.
QCoro::Task<int> ignoreValue(QCoro::Task<void> call) {
    co_await std::move(call);
    co_return 0;
}

using Call = std::function<QCoro::Task<int>(api::Client&)>;

// The closure keeps its own copy of f, since it lives on in the static table. ignoreValue takes
// the task by value, so the task moves into the coroutine's frame and outlasts the return
// statement.
template <typename F>
Call call(F f) {
    return [f](api::Client& c) { return ignoreValue(f(c)); };
}

const std::vector<Call>& calls() {
    // The position is what an input's first byte selects, so inserting, removing or reordering
    // entries changes which call a saved input reaches.
    static const std::vector<Call> all = {
        call([](api::Client& c) { return c.login("ana@tienda.es", "secreta"); }),
        call([](api::Client& c) { return c.sellers("t"); }),
        call([](api::Client& c) { return c.me(); }),
        call([](api::Client& c) { return c.fiscal(); }),
        call([](api::Client& c) { return c.registers(); }),
        call([](api::Client& c) { return c.openRegister("r1", 10.5); }),
        call([](api::Client& c) { return c.session("s1"); }),
        call([](api::Client& c) { return c.closeSession("s1", 10, " nota "); }),
        call([](api::Client& c) { return c.cashMovement("s1", "in", 2, "cambio"); }),
        call([](api::Client& c) { return c.search("r1", "pan", 30); }),
        call([](api::Client& c) { return c.createSale(Json{{"lines", Json::array()}}); }),
        call([](api::Client& c) {
            return c.posPromotions("r1", Json::array({{{"inventory_item_id", "i"}, {"quantity", 1}}}));
        }),
        call([](api::Client& c) { return c.saleTicket("v1", 48); }),
        call([](api::Client& c) { return c.saleByKey("k1"); }),
        call([](api::Client& c) { return c.cancelSale("s1", "k1"); }),
        call([](api::Client& c) { return c.operators("r1"); }),
        call([](api::Client& c) { return c.operatorLogin("m1", "1234", "r1"); }),
        call([](api::Client& c) { return c.authorizeDiscount("m1", "1234", "r1", 20); }),
        call([](api::Client& c) {
            return c.registerDevice(Json{{"register_id", "r1"}, {"name", "Caja"}, {"platform", "linux"}});
        }),
        call([](api::Client& c) { return c.catalogPage("d1", 0, 500); }),
        call([](api::Client& c) { return c.syncDevice("d1", Json::array({{{"client_id", "c"}, {"sequence", 1}}})); }),
        call([](api::Client& c) { return c.orders(); }),
        call([](api::Client& c) { return c.pickupScan("123456"); }),
        call([](api::Client& c) { return c.conversations(Json{{"unread", true}}); }),
        call([](api::Client& c) { return c.messageAttachment("c1", "a1"); }),
        call([](api::Client& c) { return c.invoices(Json{{"q", " x "}}); }),
        call([](api::Client& c) { return c.customers(Json::object()); }),
        call([](api::Client& c) { return c.salesReport("2026-01-01", "2026-01-31"); }),
        call([](api::Client& c) { return c.treasury(true); }),
        call([](api::Client& c) { return c.wallet(); }),
        call([](api::Client& c) { return c.absences(2026); }),
        call([](api::Client& c) { return c.trialBalance("2026-01-01", "2026-12-31"); }),
    };
    return all;
}

// 299 and 300 sit on both sides of the success limit. 0 means no status is set on the answer.
constexpr int kStatuses[] = {200, 201, 204, 299, 300, 400, 401, 403, 404, 409, 422, 500, 502, 503, 100, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    fuzz::Input input(data, size);
    // The call byte is read before the status byte. Bytes 33 and 6 give entry 33 % 32 = 1,
    // sellers, and status 6 % 16 = 6, which is 401.
    const Call& chosen = calls()[input.byte() % calls().size()];
    const int status = kStatuses[input.byte() % std::size(kStatuses)];
    const std::string_view body = input.rest();

    fuzz::CannedNetwork network;
    network.answer = [&](const QNetworkRequest&) {
        fuzz::CannedNetwork::Answer a;
        if (status != 0) a.status = status;
        // The bytes are copied, so the answer does not point into the fuzzer's buffer.
        a.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
        return a;
    };
    api::Settings settings;
    // The account token and seller are fixed, so inputs vary the answer and not the sign-in state.
    settings.backendUrl = [] { return std::string("http://127.0.0.1:9"); };
    settings.getToken = [] { return std::optional<std::string>("acct"); };
    settings.getSellerId = [] { return std::optional<std::string>("s1"); };
    api::Client client(&network, settings);

    const auto finished = fuzz::run(chosen(client));
    if (!finished.error) {
        if (status < 200 || status > 299) fuzz::fault("an error status gave a value");
        return 0;
    }
    try {
        std::rethrow_exception(finished.error);
    } catch (const ApiError& e) {
        // A 2xx answer with a body the client cannot use has to end in the runtime_error below,
        // not in an ApiError.
        if (e.status() != status || (status >= 200 && status <= 299)) fuzz::fault("ApiError of another status");
        if (e.message().empty()) fuzz::fault("ApiError without a message");
    } catch (const NetworkError&) {
        // Both 0 and 100 may end as a NetworkError; from 200 up the server did answer.
        if (status != 0 && status >= 200) fuzz::fault("NetworkError on an answer");
    } catch (const nlohmann::json::exception& e) {
        // The library's exceptions derive from std::exception, not std::runtime_error, so without
        // this handler they would reach the last one and lose their text.
        fuzz::fault(e.what());
    } catch (const std::runtime_error& e) {
        // The text is compared exactly, so rewording it in the client needs the same change here.
        if (std::string(e.what()) != "Respuesta no válida de Quelvo") fuzz::fault(e.what());
    } catch (...) {
        fuzz::fault("an unexpected failure");
    }
    return 0;
}
