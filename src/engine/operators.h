#pragma once
// Who is working the till: the records the engine's operator operations give
// back (the operations themselves are Engine members, defined in
// operators.cpp), and the automatic lock of an operator whose sign-in no
// longer holds.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"

class Engine;

// One person who may take the till: from the server's list, or offline from
// the PIN records kept on this device.
struct OperatorEntry {
    std::string member_id;
    std::string name;
    double max_discount = 0;

    bool operator==(const OperatorEntry&) const = default;
};
void to_json(Json& json, const OperatorEntry& entry);
void from_json(const Json& json, OperatorEntry& entry);

struct OperatorOptions {
    bool online = false;  // the list came from the server
    std::vector<OperatorEntry> operators;
};

// A discount above the seller's limit, authorised by someone whose limit
// covers it: online with the server's token, offline with the authoriser's
// member id.
struct DiscountAuthorization {
    std::optional<std::string> token;
    std::optional<std::string> offline_by;
    std::string name;
};

// Locks the till when the operator's sign-in no longer holds: at once and
// every 30 s while it lives (the main screen owns one while it is shown).
class AutoLock : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 30000;

    explicit AutoLock(Engine& engine, QObject* parent = nullptr);

    // One test now (the timer calls this).
    void check();

private:
    QPointer<Engine> m_engine;
    QTimer m_timer;
};
