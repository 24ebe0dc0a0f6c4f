#include "terminal/terminal_settings.h"

#include <algorithm>

#include "terminal/terminal_port.h"

namespace terminal {

namespace {

std::string textAt(const Json& object, const char* name, std::string fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

std::int64_t numberAt(const Json& object, const char* name, std::int64_t fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return it->get<std::int64_t>();
}

}  // namespace

std::vector<PortEntry> portsFromJson(const Json& list) {
    std::vector<PortEntry> ports;
    if (!list.is_array()) return ports;
    for (const Json& item : list) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) continue;
        PortEntry entry{item["name"].get<std::string>(), std::nullopt};
        if (const auto label = item.find("label"); label != item.end() && label->is_string())
            entry.label = label->get<std::string>();
        ports.push_back(std::move(entry));
    }
    return ports;
}

const std::vector<int>& offeredSpeeds() {
    static const std::vector<int> speeds{1200, 9600, 19200, 38400, 115200};
    return speeds;
}

const std::vector<std::string>& offeredFormats() {
    static const std::vector<std::string> formats{"7E1", "8N1"};
    return formats;
}

Json noCable() {
    return Json{{"kind", "none"}};
}

Json cableDefaults(const std::vector<PortEntry>& ports) {
    Json tpe = Json::object();
    tpe["kind"] = "cable";
    tpe["port"] = ports.empty() ? std::string("COM1") : ports.front().name;
    tpe["baud"] = 9600;
    tpe["framing"] = "7E1";
    tpe["pos"] = 1;
    return tpe;
}

std::vector<PortChoice> portChoices(const std::vector<PortEntry>& ports, const std::string& stored) {
    std::vector<PortChoice> choices;
    const bool listed = std::any_of(ports.begin(), ports.end(),
                                    [&stored](const PortEntry& p) { return p.name == stored; });
    if (!stored.empty() && !listed) choices.push_back({stored, QString::fromStdString(stored)});
    for (const PortEntry& port : ports) {
        QString text = QString::fromStdString(port.name);
        if (port.label) text += QStringLiteral(" \u00B7 ") + QString::fromStdString(*port.label);
        choices.push_back({port.name, text});
    }
    return choices;
}

int tillNumber(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return 1;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 1;
    }
    // Long runs of digits are simply large: clamp without overflowing.
    if (text.size() > 3) return 99;
    return std::clamp(text.toInt(), 1, 99);
}

TerminalRequest pingRequest(const Json& tpe) {
    TerminalRequest request;
    request.port = textAt(tpe, "port", "COM1");
    request.baud = numberAt(tpe, "baud", 9600);
    request.framing = textAt(tpe, "framing", "7E1");
    request.pos = numberAt(tpe, "pos", 1);
    request.amount_cents = 1;
    request.currency = "eur";
    request.kind = "payment";
    request.wait_secs = 30;
    return request;
}

}  // namespace terminal
