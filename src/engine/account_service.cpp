/*
 * Runs the account and device operations as coroutines over the store and the shared engine state.
 * The service may be destroyed during any wait, so each operation holds its own pointer to the
 * store and tests `self` after a wait before it touches the service again. Steps that check stored
 * records and then clear or replace them are free coroutines run through exclusive() on the store.
 * They take their arguments by value and never touch the service; the state is patched after they
 * return.
 */
#include "engine/account_service.h"

#include <QPointer>
#include <QString>

#include "base/errors.h"
#include "outbox/device_book.h"

namespace {

// Batches and records are made by plain functions: GCC 12 mishandles braced
// lists of temporaries inside coroutines.
KvRecord putRecord(const char* key, const Json& value) {
    return KvRecord{key, value.dump()};
}
KvRecord dropRecord(const char* key) {
    // A record without a value stands for the removal of its key.
    return KvRecord{key, std::nullopt};
}
// Builds the batch in argument order. The records are moved in one by one, which an initializer
// list would not allow.
template <typename... Records>
std::vector<KvRecord> batchOf(Records... records) {
    std::vector<KvRecord> batch;
    (batch.push_back(std::move(records)), ...);
    return batch;
}
// An empty store id is written as null, which text() reads back as empty, so settleOwner() can
// compare the two forms.
Json ownerRecord(const std::string& sellerId, const std::string& backendUrl) {
    Json owner = Json::object();
    owner["seller_id"] = sellerId.empty() ? Json(nullptr) : Json(sellerId);
    owner["backend_url"] = backendUrl;
    return owner;
}
Json registration(const RegisterRecord& register_, const std::string& name) {
    Json request = Json::object();
    request["register_id"] = register_.id;
    request["name"] = name;
    request["platform"] = account::platformName();
    return request;
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// A number is given as its JSON text, so an id of 42 and an id of "42" compare equal. A missing
// member or any other kind gives an empty string.
std::string text(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) return {};
    const Json& value = object[name];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Everything of the device on this computer goes, in one batch; the
// configuration, the account and the tax record stay.
QCoro::Task<void> clearDeviceRecords(std::shared_ptr<Store> store) {
    std::vector<KvRecord> batch;
    static const char* const kPrefixes[] = {"device:", "catalog:", "pin:"};
    for (const char* prefix : kPrefixes) {
        const std::vector<KvPair> listed = co_await store->list(prefix);
        for (const auto& [key, value] : listed) batch.push_back(KvRecord{key, std::nullopt});
    }
    batch.push_back(dropRecord(keys::kRegister));
    batch.push_back(dropRecord(keys::kSession));
    batch.push_back(dropRecord(keys::kOperator));
    batch.push_back(dropRecord(keys::kOwner));
    co_await store->write(std::move(batch));
}

// The counterpart of clearDeviceRecords() for the state, applied only once the records are gone.
// It leaves pending, prepaid and attempt alone; both callers come here only when they found no
// unresolved charge.
void clearDeviceState(EngineState& s) {
    s.book.reset();
    s.register_.reset();
    s.session = nullptr;
    s.operator_.reset();
    s.outcome = nullptr;
    s.catalogMeta = nullptr;
    s.sync = nullptr;
    s.syncError.reset();
    // An empty index and not a null pointer, so that readers of the catalogue still have an object
    // to ask.
    s.catalog = std::make_shared<const CatalogIndex>();
    s.unsent = 0;
}

// The owner check of a store choice, in the exclusive section: gives whether
// the device data was cleared. `unresolved` is read before entering.
QCoro::Task<bool> settleOwner(std::shared_ptr<Store> store, std::string sellerId,
                              std::string backendUrl, bool hasBook, bool unresolved,
                              bool* hadOwner) {
    const std::optional<std::string> ownerText = co_await store->get(keys::kOwner);
    const Json owner = ownerText ? Json::parse(*ownerText, nullptr, false) : Json(nullptr);
    *hadOwner = owner.is_object();
    // Without a device book, or without a readable owner record, there is nothing to compare and
    // nothing is cleared.
    if (!hasBook || !owner.is_object()) co_return false;
    // Store and server must both match: the same store id on another server is another owner.
    if (text(owner, "seller_id") == sellerId && text(owner, "backend_url") == backendUrl)
        co_return false;
    // Refused before anything is removed. An unresolved charge is enough by itself, and the outbox
    // is then not read.
    if (unresolved || co_await account::countUnsent(store) > 0) throw CodeError("other_store");
    co_await clearDeviceRecords(store);
    co_return true;
}

// Book start: a new book unless the stored one already names this device.
QCoro::Task<DeviceBook> startBook(std::shared_ptr<Store> store, Json device) {
    DeviceBook fresh = device_book::fromDevice(device);
    const std::optional<std::string> storedText = co_await store->get(keys::kDeviceBook);
    if (storedText) {
        // An unreadable stored book throws here, before anything is overwritten.
        DeviceBook stored = Json::parse(*storedText).get<DeviceBook>();
        if (stored.device_id == fresh.device_id) co_return stored;
    }
    // The new book and the removal of the listed outbox events go in one batch, so events of the
    // earlier device are not left beside the new book.
    std::vector<KvRecord> batch = batchOf(putRecord(keys::kDeviceBook, Json(fresh)));
    const std::vector<KvPair> listed = co_await store->list(keys::kEventPrefix);
    for (const auto& [key, value] : listed) batch.push_back(KvRecord{key, std::nullopt});
    co_await store->write(std::move(batch));
    co_return fresh;
}

QCoro::Task<void> forgetStored(std::shared_ptr<Store> store, bool force) {
    // The count is taken in the same exclusive section as the clearing it guards. With `force` it
    // is not taken at all.
    if (!force && co_await account::countUnsent(store) > 0) throw CodeError("unsent");
    co_await clearDeviceRecords(store);
}

}  // namespace

QCoro::Task<std::vector<Json>> AccountService::login(std::string email, std::string password) {
    QPointer<AccountService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    const std::string token = co_await m_owner.track(m_owner.api().login(email, password));
    if (!self) co_return {};
    // The token is passed along explicitly because the state does not hold it yet.
    std::vector<Json> sellers = co_await self->m_owner.track(self->m_owner.api().sellers(token));
    if (!self) co_return {};
    AuthRecord auth;
    auth.token = token;
    auth.email = trimmed(email);
    std::vector<KvRecord> batch = batchOf(putRecord(keys::kAuth, Json(auth)));
    // Written only after both requests have succeeded, so a failed sign-in leaves the earlier
    // account in place.
    co_await store->write(std::move(batch));
    if (!self) co_return {};
    self->m_owner.patch([&](EngineState& s) { s.auth = auth; });
    co_return sellers;
}

QCoro::Task<account::Chosen> AccountService::chooseSeller(Json seller) {
    QPointer<AccountService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    if (!m_owner.state().auth) throw CodeError("not_ready");
    const std::string sellerId = text(seller, "id");
    const std::string sellerName = text(seller, "name");
    const std::string backendUrl = m_owner.state().config.backend_url;

    bool hadOwner = false;
    const bool hasBook = m_owner.state().book.has_value();
    const bool unresolved = account::chargeUnresolved(m_owner.state());
    // Named, not a temporary inside the co_await: GCC 12 mishandles
    // temporaries with captures there.
    bool* ownerSeen = &hadOwner;
    // Copies the pointer, not the flag: capturing hadOwner itself by value would lose what
    // settleOwner() reports. The flag lives in this coroutine's frame, which lasts through the
    // wait below.
    auto settle = [=] {
        return settleOwner(store, sellerId, backendUrl, hasBook, unresolved, ownerSeen);
    };
    const bool cleared = co_await exclusive(*store, settle);
    if (!self) co_return {};
    if (cleared) {
        // This is not undone if the requests below fail: only the account and the tax record are
        // put back then.
        self->m_owner.patch(clearDeviceState);
        self->deviceForgotten();
    }

    // The next requests carry the chosen store.
    const std::optional<AuthRecord> previousAuth = self->m_owner.state().auth;
    const std::optional<FiscalRecord> previousFiscal = self->m_owner.state().fiscal;
    AuthRecord auth = *previousAuth;
    auth.seller_id = sellerId;
    auth.seller_name = sellerName;
    // The old tax record goes at once, so that it never stands beside the newly chosen store while
    // the requests run.
    self->m_owner.patch([&](EngineState& s) {
        s.auth = auth;
        s.fiscal.reset();
    });

    Json member;
    Json fiscal;
    try {
        member = co_await self->m_owner.track(self->m_owner.api().me(true));
        if (!self) co_return {};
        fiscal = co_await self->m_owner.track(self->m_owner.api().fiscal());
    } catch (...) {
        // The service may be gone when a request fails, hence the test. Putting back the state is
        // enough, since the store has not been given the new account yet. The error then goes on
        // to the caller.
        if (self) {
            self->m_owner.patch([&](EngineState& s) {
                s.auth = previousAuth;
                s.fiscal = previousFiscal;
            });
        }
        throw;
    }
    if (!self) co_return {};

    auth.account = member;
    std::optional<FiscalRecord> record;
    // Both parts are needed. A reply with a profile but null rules counts as no tax profile.
    if (fiscal.is_object() && fiscal.contains("profile") && fiscal.contains("rules") &&
        !fiscal["profile"].is_null() && !fiscal["rules"].is_null()) {
        record = FiscalRecord{fiscal["profile"], fiscal["rules"]};
    }
    // Without a new tax record the stored one is dropped, or the previous store's would remain
    // under the new account.
    std::vector<KvRecord> batch =
        batchOf(putRecord(keys::kAuth, Json(auth)),
                record ? putRecord(keys::kFiscal, Json(*record)) : dropRecord(keys::kFiscal));
    co_await store->write(std::move(batch));
    if (!self) co_return {};
    self->m_owner.patch([&](EngineState& s) {
        s.auth = auth;
        s.fiscal = record;
    });

    // A device that had no owner record is now tied to the chosen store and server, so that the
    // next choice can be compared. After a clearing the book is gone and this is skipped.
    if (self->m_owner.state().book && !hadOwner) {
        std::vector<KvRecord> ownerBatch =
            batchOf(putRecord(keys::kOwner, ownerRecord(sellerId, backendUrl)));
        co_await store->write(std::move(ownerBatch));
    }
    co_return account::Chosen{member, record};
}

QCoro::Task<void> AccountService::logout() {
    QPointer<AccountService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    // The tax record stays in the store and the state until the next store choice replaces or
    // drops it.
    std::vector<KvRecord> batch = batchOf(dropRecord(keys::kAuth), dropRecord(keys::kOperator));
    co_await store->write(std::move(batch));
    if (!self) co_return;
    self->m_owner.patch([](EngineState& s) {
        s.auth.reset();
        s.operator_.reset();
    });
}

QCoro::Task<Json> AccountService::registerDevice(RegisterRecord register_, std::string name) {
    QPointer<AccountService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    const Json request = registration(register_, trimmed(name));
    // The server is asked first, so a refusal leaves the local records as they were.
    Json device = co_await m_owner.track(m_owner.api().registerDevice(request));
    if (!self) co_return device;

    auto start = [store, device] { return startBook(store, device); };
    DeviceBook book = co_await exclusive(*store, start);
    if (!self) co_return device;

    const EngineState& state = self->m_owner.state();
    // With no store chosen the id is empty, and ownerRecord() stores it as null.
    const std::string sellerId =
        state.auth && state.auth->seller_id ? *state.auth->seller_id : std::string();
    // The session is dropped here and in the patch below, so a registered device starts without
    // one even when it keeps its book.
    std::vector<KvRecord> batch =
        batchOf(putRecord(keys::kRegister, Json(register_)), dropRecord(keys::kSession),
                putRecord(keys::kOwner, ownerRecord(sellerId, state.config.backend_url)));
    co_await store->write(std::move(batch));
    if (!self) co_return device;
    self->m_owner.patch([&](EngineState& s) {
        s.book = book;
        s.register_ = register_;
        s.session = nullptr;
    });
    co_return device;
}

QCoro::Task<void> AccountService::forgetDevice(bool force) {
    QPointer<AccountService> self(this);
    std::shared_ptr<Store> store = m_owner.requireStore();
    // `force` does not lift this check; it only lets unsent events go.
    if (account::chargeUnresolved(m_owner.state())) throw CodeError("pending_charge");
    auto forget = [store, force] { return forgetStored(store, force); };
    co_await exclusive(*store, forget);
    if (!self) co_return;
    self->m_owner.patch(clearDeviceState);
    self->deviceForgotten();
}

// Called after the store and the state have both been cleared. Without a hook it does nothing.
void AccountService::deviceForgotten() {
    if (!m_deviceForgotten) return;
    try {
        m_deviceForgotten();
    } catch (...) {
        // The device is gone from the store either way; leftovers of the
        // platform are not a reason to fail the operation.
    }
}
