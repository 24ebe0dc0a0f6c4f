/*
 * Works out, from server JSON and what is already shown, the texts, merged lists and file paths
 * the conversation views need. The merging functions change neither argument: they return a new
 * value, and the caller puts it in place of the old one. Records are matched by their `id` text,
 * and a list that is missing or of another type is read as an empty one. For a download,
 * safeFileName comes before freePath, which joins the name to the folder just as it is given.
 */
#include "backoffice/messages/messages.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "i18n/i18n.h"

namespace messages {

namespace {

// A missing member, or one that is not a string, reads as empty text, so callers need no type
// checks of their own. Numbers are not converted here.
QString text(const Json& value, const char* member) {
    if (!value.is_object()) return {};
    const auto found = value.find(member);
    return found != value.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                      : QString();
}

// Records without a string id all get the empty id and so count as repeats of one another.
std::string idOf(const Json& value) {
    return text(value, "id").toStdString();
}

std::set<std::string> idsOf(const Json& list) {
    std::set<std::string> ids;
    if (list.is_array())
        for (const Json& item : list) ids.insert(idOf(item));
    return ids;
}

Json arrayOr(const Json& value) {
    return value.is_array() ? value : Json::array();
}

}  // namespace

QString subject(const Json& c, const QString& lang) {
    const Json order = c.is_object() ? c.value("order", Json()) : Json();
    if (order.is_object()) {
        // The number may arrive as a string or as a JSON number; dump() turns 1042 into "1042".
        // Anything else leaves it empty, and the order subject still wins over the product's
        // title.
        const Json number = order.value("display_id", Json());
        const QString n = number.is_string() ? QString::fromStdString(number.get<std::string>())
                          : number.is_number() ? QString::fromStdString(number.dump())
                                               : QString();
        return i18n::translate(lang, "messages.about_order", {{"n", n}});
    }
    const Json product = c.is_object() ? c.value("product", Json()) : Json();
    const QString title = text(product, "title");
    if (product.is_object() && !title.isEmpty()) return title;
    return i18n::translate(lang, "messages.general");
}

QString customerName(const Json& c, const QString& lang) {
    const QString name = text(c, "customer_name").trimmed();
    return name.isEmpty() ? i18n::translate(lang, "messages.customer") : name;
}

QString avatarLetter(const Json& c) {
    const QString name = text(c, "customer_name").trimmed();
    if (name.isEmpty()) return QStringLiteral("?");
    // A character beyond 16 bits takes two QChars, a high surrogate and a low one; cutting after
    // the first would leave half a character.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

Json mergeList(const Json& shown, const Json& answer, int target) {
    const Json fresh = arrayOr(answer);
    // With a target of 100 or less the answer covers the whole list, so conversations it lacks
    // drop out. With a target of 150 it covers 100 at most, and the rest must come from `shown`.
    if (target <= kMostRefreshed) return fresh;
    Json merged = Json::array();
    std::set<std::string> seen;
    for (const Json& c : fresh) {
        merged.push_back(c);
        seen.insert(idOf(c));
    }
    for (const Json& c : arrayOr(shown)) {
        if (!seen.count(idOf(c))) merged.push_back(c);
    }
    // Dates are compared as text, which follows time only while they share one fixed-width format
    // and zone. Conversations without a date go last, and on equal dates the answer's come before
    // the kept ones.
    std::stable_sort(merged.begin(), merged.end(), [](const Json& a, const Json& b) {
        return text(a, "last_message_at") > text(b, "last_message_at");
    });
    return merged;
}

Json appendPage(const Json& shown, const Json& page) {
    Json out = arrayOr(shown);
    const std::set<std::string> listed = idsOf(out);
    for (const Json& c : arrayOr(page)) {
        if (!listed.count(idOf(c))) out.push_back(c);
    }
    return out;
}

Thread mergeThread(const Thread& shown, const std::string& id, const Json& answer) {
    Thread out;
    out.conversationId = id;
    out.conversation = answer.is_object() ? answer.value("conversation", Json()) : Json();
    const Json fresh = arrayOr(answer.is_object() ? answer.value("messages", Json()) : Json());
    out.hasMore = answer.is_object() && answer.value("has_more", false) == true;
    // With an empty answer there is no first message to line up with, so the thread becomes empty
    // even when the conversation is the same.
    if (shown.conversationId != id || fresh.empty()) {
        out.messages = fresh;
        return out;
    }
    const std::string first = idOf(fresh.front());
    const std::set<std::string> inAnswer = idsOf(fresh);
    Json kept = Json::array();
    // Shown 1 2 3 4 5 with an answer of 4 5 6 keeps 1 2 3, stops at 4 and ends as 1 to 6. When the
    // answer's first message is not on screen the loop runs to the end, and every shown message
    // missing from the answer stays in front.
    for (const Json& m : arrayOr(shown.messages)) {
        if (idOf(m) == first) break;
        if (!inAnswer.count(idOf(m))) kept.push_back(m);
    }
    // The answer's flag speaks of what lies before its own first message, part of which is already
    // on screen; the shown flag speaks of what lies before the oldest message kept.
    if (!kept.empty()) out.hasMore = shown.hasMore;
    for (const Json& m : fresh) kept.push_back(m);
    out.messages = kept;
    return out;
}

// Must be asked before the merged thread replaces `shown`, or nothing looks new. The conversation
// is not compared, so the answer has to belong to the thread passed in.
bool bringsNewCustomerMessage(const Thread& shown, const Json& answerMessages) {
    const std::set<std::string> have = idsOf(shown.messages);
    for (const Json& m : arrayOr(answerMessages)) {
        if (text(m, "author") == QLatin1String("customer") && !have.count(idOf(m))) return true;
    }
    return false;
}

Json prependOlder(const Json& shown, const Json& older) {
    const std::set<std::string> have = idsOf(shown);
    Json out = Json::array();
    for (const Json& m : arrayOr(older)) {
        if (!have.count(idOf(m))) out.push_back(m);
    }
    for (const Json& m : arrayOr(shown)) out.push_back(m);
    return out;
}

QString replyAfterSend(const QString& box, const QString& sent, bool sameConversation) {
    // Only the box is trimmed, so `sent` has to be the trimmed text: a box of " Hola " is emptied
    // after sending "Hola". Words typed while the send was running make the two differ and are
    // kept.
    if (sameConversation && box.trimmed() == sent) return QString();
    return box;
}

QString safeFileName(const QString& name) {
    // For example "../a/informe:1.pdf" is emptied at each slash and ends as "informe_1.pdf".
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            out.clear();  // only what follows the last folder separator counts
            continue;
        }
        if (c.category() == QChar::Other_Control || QStringLiteral(":*?\"<>|").contains(c)) {
            out += QLatin1Char('_');
            continue;
        }
        out += c;
    }
    // Trimming comes first so that a dot behind leading spaces is found too. The second trim drops
    // spaces that the cut at 120 leaves at the end.
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    out = out.left(120).trimmed();
    return out.isEmpty() ? QStringLiteral("adjunto") : out;
}

QString freePath(const QString& folder, const QString& name) {
    const QFileInfo info(name);
    // The base runs up to the last dot, so the number goes before the final suffix:
    // "factura.tar.gz" becomes "factura.tar (2).gz" and keeps its file type.
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString path = QDir(folder).filePath(name);
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    return path;
}

}  // namespace messages
