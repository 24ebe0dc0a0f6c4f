/*
 * Translates between the loosely typed "tpe" JSON, the port list a settings page shows, the text a
 * technician types, and the TerminalRequest that goes to the port. portsFromJson filters the
 * host's answer into PortEntry values, which then feed both cableDefaults and portChoices. A
 * stored section travels the other way through lineRequest, and pingRequest builds on its result.
 * Unusable values are dropped, replaced by a default or answered with nullopt, and no state is
 * kept besides two constant tables.
 */
#include "terminal/terminal_settings.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "base/json_fields.h"
#include "terminal/terminal_port.h"

namespace terminal {

namespace strict = json_fields::strict;

std::vector<PortEntry> portsFromJson(const Json& list) {
    std::vector<PortEntry> ports;
    if (!list.is_array()) return ports;
    for (const Json& item : list) {
        // A bad entry costs only itself; the ports after it are still read.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) continue;
        PortEntry entry{item["name"].get<std::string>(), std::nullopt};
        // A label of another type, such as null, leaves the port in the list with no label.
        if (const auto label = item.find("label"); label != item.end() && label->is_string())
            entry.label = label->get<std::string>();
        ports.push_back(std::move(entry));
    }
    return ports;
}

const std::vector<int>& offeredSpeeds() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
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

// The literals here are repeated as fallbacks in lineRequest; change both together.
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
    // With "COM7" stored and COM1 and COM3 listed, the result is COM7, COM1, COM3. An empty stored
    // name adds no entry.
    if (!stored.empty() && !listed) choices.push_back({stored, QString::fromStdString(stored)});
    for (const PortEntry& port : ports) {
        QString text = QString::fromStdString(port.name);
        if (port.label) text += QStringLiteral(" \u00B7 ") + QString::fromStdString(*port.label);
        choices.push_back({port.name, text});
    }
    return choices;
}

std::optional<std::string> typedPortName(const QString& typed) {
    constexpr qsizetype kLongest = 255;
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > kLongest) return std::nullopt;
    // Only these ASCII characters pass, so an inner space or an accented letter refuses the whole
    // name.
    for (const QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || QStringView(u"._-:+@/\\").contains(c);
        if (!plain) return std::nullopt;
    }
    if (name.startsWith(u'/')) {
        if (!name.startsWith(QStringLiteral("/dev/"))) return std::nullopt;
        // mid(5) drops "/dev/": "/dev/serial/by-id/x" gives the steps serial, by-id and x. "/dev/"
        // alone or a doubled slash gives an empty step and is refused.
        const QStringList steps = name.mid(5).split(u'/');
        for (const QString& step : steps) {
            if (step.isEmpty() || step == u"." || step == u"..") return std::nullopt;
        }
        return name.toStdString();
    }
    if (name.startsWith(u'\\')) {
        // \\.\NAME: the device namespace, one plain name after it.
        static const QRegularExpression device(QStringLiteral(R"(^\\\\\.\\[A-Za-z0-9_]+$)"));
        return device.match(name).hasMatch() ? std::optional(name.toStdString()) : std::nullopt;
    }
    // The name starts with no separator here, so one further in, as in "a/b", would make it a
    // relative path.
    if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return std::nullopt;
    return name.toStdString();
}

int tillNumber(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return 1;
    for (const QChar c : text) {
        // A sign or a decimal point ends here too: "-3" and "1.5" both give 1.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 1;
    }
    // Long runs of digits are simply large: clamp without overflowing.
    if (text.size() > 3) return 99;
    // At most three digits arrive, so toInt cannot overflow: "0" becomes 1, "42" stays 42 and
    // "250" becomes 99.
    return std::clamp(text.toInt(), 1, 99);
}

// Each member falls back on its own: a section holding only a port keeps it and gets 9600, "7E1"
// and 1.
TerminalRequest lineRequest(const Json& tpe) {
    TerminalRequest request;
    request.port = strict::textAt(tpe, "port").value_or("COM1");
    request.baud = strict::integerAt(tpe, "baud").value_or(9600);
    request.framing = strict::textAt(tpe, "framing").value_or("7E1");
    request.pos = strict::integerAt(tpe, "pos").value_or(1);
    return request;
}

TerminalRequest pingRequest(const Json& tpe) {
    TerminalRequest request = lineRequest(tpe);
    request.amount_cents = 1;
    request.currency = "eur";
    request.kind = "payment";
    request.wait_secs = 30;
    return request;
}

}  // namespace terminal
