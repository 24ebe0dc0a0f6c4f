/*
 * Loads the till's stored records into one shared state and keeps that state, the store and the
 * server link in step. start() launches startUp(), which opens the store, reads and converts the
 * records, then publishes them together or leaves a start-up error. State changes here go through
 * patch(), whose changed signal also drives the outbox and charging services. track() wraps server
 * calls and lets settleCall() turn their outcome into the online flag and the operator's sign-in.
 * Coroutines hold the engine by QPointer and test it after waiting, before touching it again.
 */
#include "engine/engine.h"

#include <QString>

#include "base/app_log.h"
#include "base/detached_task.h"
#include "base/errors.h"
#include "catalog/catalog_download.h"
#include "i18n/i18n.h"

namespace {

// Lets an empty stored token count as no token at all.
std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Rethrows the failure to reach its message; anything not derived from std::exception gets a fixed
// text.
std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "error desconocido";
    }
}

// A stored JSON text; a record that does not parse is damaged data and stops
// start-up rather than being treated as absent.
Json parseStored(const std::string& key, const std::optional<std::string>& text) {
    // An absent record becomes JSON null, which record() later turns into an empty optional.
    if (!text) return nullptr;
    // With exceptions switched off, bad text gives a discarded value, so the error thrown below
    // can name the key.
    Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        throw std::runtime_error("registro ilegible: " + key);
    }
    return value;
}

// Null means absent. Any other value must convert to T, and an exception from the conversion ends
// up as the start-up error.
template <typename T>
std::optional<T> record(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<T>();
}

// Everything start-up reads from the store.
struct Loaded {
    Json config;
    Json auth;
    Json fiscal;
    Json registerRecord;
    Json session;
    Json operatorRecord;
    Json pending;
    Json prepaid;
    Json attempt;
    Json catalogMeta;
    Json book;
    std::shared_ptr<const CatalogIndex> catalog = std::make_shared<const CatalogIndex>();
    int unsent = 0;
};

QCoro::Task<Loaded> readRecords(std::shared_ptr<Store> store) {
    static const char* const kKeys[] = {keys::kConfig,        keys::kAuth,       keys::kFiscal,
                                        keys::kRegister,      keys::kSession,    keys::kOperator,
                                        keys::kPendingCharge, keys::kTerminalPrepaid, keys::kTerminalAttempt,
                                        keys::kCatalogMeta,   keys::kDeviceBook};
    // Every read is started before the first one is awaited.
    std::vector<QCoro::Task<std::optional<std::string>>> reads;
    for (const char* key : kKeys) reads.push_back(store->get(key));
    auto catalogIndex = catalog::loadIndex(store);

    std::vector<Json> values;
    for (size_t i = 0; i < reads.size(); ++i) {
        auto text = co_await std::move(reads[i]);
        values.push_back(parseStored(kKeys[i], text));
    }
    // The indexes follow the order of kKeys: kPendingCharge is the seventh key, so it arrives in
    // values[6]. Adding or moving a key means changing these lines too.
    Loaded loaded;
    loaded.config = values[0];
    loaded.auth = values[1];
    loaded.fiscal = values[2];
    loaded.registerRecord = values[3];
    loaded.session = values[4];
    loaded.operatorRecord = values[5];
    loaded.pending = values[6];
    loaded.prepaid = values[7];
    loaded.attempt = values[8];
    loaded.catalogMeta = values[9];
    loaded.book = values[10];

    // Built off the main thread; a page that cannot be read stops start-up.
    loaded.catalog = co_await std::move(catalogIndex);

    // An event is unsent until the server has applied it. One that cannot be
    // read still counts: it may be a sale that never reached the server.
    // Applied events are settled in the store and need not be opened; those
    // written as still to send are counted without being read.
    auto counting = store->countUnsettled(keys::kEventPrefix);
    UnsettledCount events = co_await std::move(counting);
    // With 3 open events and 2 unknown ones, one marked "applied" and one unreadable, the total is
    // 3 + 1 = 4.
    loaded.unsent += events.open;
    for (const auto& [key, text] : events.unknown) {
        Json event = Json::parse(text, nullptr, false);
        const bool applied = event.is_object() && event.contains("status") &&
                             event["status"].is_string() && event["status"] == "applied";
        if (!applied) ++loaded.unsent;
    }
    co_return loaded;
}

}  // namespace

// The client gets functions rather than values: each reads m_state when called, so a new address,
// sign-in or operator counts without rebuilding the client.
Engine::Engine(StoreOpener openStore, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent),
      m_openStore(std::move(openStore)),
      m_api(network, api::Settings{[this] { return m_state.config.backend_url; },
                                   [this]() -> std::optional<std::string> {
                                       if (!m_state.auth) return std::nullopt;
                                       return nonEmpty(m_state.auth->token);
                                   },
                                   [this]() -> std::optional<std::string> {
                                       if (!m_state.auth) return std::nullopt;
                                       return m_state.auth->seller_id;
                                   },
                                   [this]() -> std::optional<std::string> {
                                       if (!m_state.operator_) return std::nullopt;
                                       return m_state.operator_->token;
                                   },
                                   api::kDefaultTimeoutMs}) {
    connect(this, &Engine::changed, &m_outbox, &OutboxService::followSyncTarget);
    connect(this, &Engine::changed, &m_charging, &ChargingService::followConnection);
}

Engine::~Engine() = default;

OutboxService::Neighbours Engine::outboxNeighbours() {
    OutboxService::Neighbours neighbours;
    neighbours.requireCurrentOperator = [this] { return m_operators.requireCurrentOperator(); };
    // Captures a guarded pointer instead of the engine; it becomes null if the printing service is
    // destroyed first.
    neighbours.openDrawerQuietly = [printing = QPointer<PrintingService>(&m_printing)] {
        return PrintingService::openDrawerQuietly(printing);
    };
    return neighbours;
}

// These lambdas capture only the engine and look up its services when called, so building them
// does not need those services to exist yet.
ChargingService::Neighbours Engine::chargingNeighbours() {
    ChargingService::Neighbours neighbours;
    neighbours.requireCurrentOperator = [this] { return m_operators.requireCurrentOperator(); };
    neighbours.printTicket = [this](PrintingService::TicketToPrint ticket) {
        return m_printing.printTicket(std::move(ticket));
    };
    neighbours.printSaleTicket = [this](Json sale, bool drawer) {
        return m_printing.printSaleTicket(std::move(sale), drawer);
    };
    neighbours.syncNow = [this] { return m_outbox.syncNow(); };
    return neighbours;
}

void Engine::start() {
    if (m_started) return;
    // Set before startUp() runs, so a second call while records are still loading cannot launch
    // another. A failed start-up does not clear it.
    m_started = true;
    startDetached(startUp(), "Engine::startUp");  // reports through the state
}

void Engine::setClock(Clock clock) {
    m_clock = std::move(clock);
}

QDateTime Engine::now() const {
    return m_clock();
}

void Engine::patch(const std::function<void(EngineState&)>& change) {
    // A copy, because the change may overwrite the configuration it came from.
    const std::string lang = m_state.config.lang;
    change(m_state);
    if (m_state.config.lang != lang) {
        i18n::setCurrentLanguage(QString::fromStdString(m_state.config.lang));
    }
    // Comes after the language switch, so listeners that redraw texts get the new language. It is
    // emitted even when the change altered nothing; callers that care compare first.
    emit changed();
}

// Checks storeError as well as ready, because ready is also set when start-up fails.
std::shared_ptr<Store> Engine::requireStore() const {
    if (!m_state.ready || m_state.storeError || !m_store) throw CodeError("not_ready");
    return m_store;
}

QCoro::Task<void> Engine::startUp() {
    QPointer<Engine> self(this);
    // A local copy keeps the opener alive while its task is awaited, even if the engine goes away.
    StoreOpener openStore = m_openStore;
    std::string failure;
    std::shared_ptr<Store> opened;
    try {
        if (!openStore) throw std::runtime_error("no hay almacén local");
        std::shared_ptr<Store> store = co_await openStore();
        // Kept outside the try block so that the failure path can still reach the store when
        // reading it fails.
        opened = store;
        if (!store) throw std::runtime_error("no hay almacén local");
        Loaded loaded = co_await readRecords(store);
        if (!self) co_return;  // torn down meanwhile: the result is dropped
        // Converted before anything is set, so that a bad record leaves the
        // state untouched and becomes the start-up error.
        Config config = mergeConfig(loaded.config);
        auto auth = record<AuthRecord>(loaded.auth);
        auto fiscal = record<FiscalRecord>(loaded.fiscal);
        auto registerRecord = record<RegisterRecord>(loaded.registerRecord);
        auto operatorRecord = record<OperatorRecord>(loaded.operatorRecord);
        auto book = record<DeviceBook>(loaded.book);
        // Set before the patch, so code run by the changed signal already gets a store from
        // requireStore().
        self->m_store = store;
        self->patch([&](EngineState& s) {
            s.ready = true;
            s.config = std::move(config);
            s.auth = std::move(auth);
            s.fiscal = std::move(fiscal);
            s.register_ = std::move(registerRecord);
            s.session = std::move(loaded.session);
            s.operator_ = std::move(operatorRecord);
            s.pending = std::move(loaded.pending);
            s.prepaid = std::move(loaded.prepaid);
            s.attempt = std::move(loaded.attempt);
            s.catalogMeta = std::move(loaded.catalogMeta);
            s.catalog = std::move(loaded.catalog);
            s.book = std::move(book);
            s.unsent = loaded.unsent;
        });
        co_return;
    } catch (...) {
        failure = describe(std::current_exception());
        app_log::failure("openLocalStore", std::current_exception());
    }
    // The local data screen stays on files exactly as they were found: they
    // may hold sales that never reached the server.
    if (opened) opened->keepFilesAsTheyAre();
    // Drops this coroutine's hold on the store before listeners hear of the failure.
    opened.reset();
    if (!self) co_return;
    self->patch([&](EngineState& s) {
        s.ready = true;
        s.storeError = failure;
    });
}

QCoro::Task<void> Engine::updateConfig(std::function<void(Config&)> change) {
    QPointer<Engine> self(this);
    std::shared_ptr<Store> store = requireStore();
    std::shared_ptr<AsyncFifo> turns = m_configTurns;
    // The turn comes before the configuration is read. Otherwise two overlapping changes could
    // start from the same copy and the later write would undo the earlier one.
    auto turn = co_await turns->enter();
    if (!self) co_return;
    Config config = self->m_state.config;
    change(config);
    // Strips every trailing slash: "host//" becomes "host", and a text of slashes alone becomes
    // empty.
    while (!config.backend_url.empty() && config.backend_url.back() == '/') {
        config.backend_url.pop_back();
    }
    std::vector<KvRecord> batch{KvRecord{keys::kConfig, Json(config).dump()}};
    co_await store->write(std::move(batch));
    if (!self) co_return;
    // Reached only after the write succeeded; a failed write throws to the caller and leaves the
    // state as it was.
    self->patch([&](EngineState& s) { s.config = std::move(config); });
}

// Replaces the whole configuration when its turn comes, including fields changed by updates queued
// ahead of it.
QCoro::Task<void> Engine::saveConfig(Config config) {
    std::function<void(Config&)> replace = [config = std::move(config)](Config& current) {
        current = config;
    };
    auto saving = updateConfig(std::move(replace));
    co_await std::move(saving);
}

QCoro::Task<void> Engine::settleCall(QPointer<Engine> self, std::exception_ptr failure) {
    if (!self) co_return;
    // Holds for error replies too: only a NetworkError marks the server as unreachable.
    bool answered = true;
    bool operatorExpired = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkError&) {
            answered = false;
        } catch (const api::UrlScopeError&) {
            co_return;  // nothing was sent: says nothing about the server
        } catch (const ApiError& error) {
            operatorExpired = error.code() == "OPERATOR_EXPIRED";
        } catch (...) {
        }
    }
    // Patches only on a real change, so a run of successful calls does not emit changed each time.
    // Going from false to true is what lets the charging service resume a pending charge.
    if (self->m_state.online != answered) {
        self->patch([answered](EngineState& s) { s.online = answered; });
    }
    if (!operatorExpired) co_return;

    // The lock screen comes at once; the stored record follows. A failed
    // write only means the next start finds the operator and is refused again.
    self->patch([](EngineState& s) { s.operator_.reset(); });
    // The shared pointer keeps the store alive through the write even if the engine is destroyed
    // meanwhile.
    std::shared_ptr<Store> store = self->m_store;
    if (!store) co_return;
    try {
        std::vector<KvRecord> batch{KvRecord{keys::kOperator, std::nullopt}};
        co_await store->write(std::move(batch));
    } catch (...) {
    }
}

// A void call has no result to hold, only a possible failure to carry past settleCall().
template <>
QCoro::Task<void> Engine::track<void>(QCoro::Task<void> call) {
    QPointer<Engine> self(this);
    std::exception_ptr failure;
    // Declared outside the try block, so it lasts until the coroutine ends, settleCall() included.
    const InFlight inFlight(this);
    try {
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await settleCall(self, failure);
    // Passed on after the state is settled, so a caller that catches it already sees the new
    // online flag and sign-in. It is rethrown even when the engine is gone.
    if (failure) std::rethrow_exception(failure);
}

// Overload resolution prefers a plain function to a template, so track() on a void task lands here
// and is forwarded to the specialisation.
QCoro::Task<void> Engine::track(QCoro::Task<void> call) {
    return track<void>(std::move(call));
}
