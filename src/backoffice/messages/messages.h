#pragma once
// The customer conversations' rules that need no screen: a conversation's
// subject and avatar letter, how a reloaded list or thread is merged with
// what is shown, the reply box after a send, and a safe name for a
// downloaded attachment.

#include <QString>

#include "base/json.h"

namespace messages {

inline constexpr int kPage = 50;            // conversations asked for at a time
inline constexpr int kMostRefreshed = 100;  // at most this many are reloaded at once
inline constexpr int kIntervalMs = 60000;   // list, open thread and unread counter
inline constexpr int kReplyMost = 4000;     // characters of a reply

// "messages.about_order" with the order's number, else the product's title,
// else "messages.general".
QString subject(const Json& conversation, const QString& lang);
// The first letter of the customer's name in capitals, "?" without one.
QString avatarLetter(const Json& conversation);
// The customer's name, or "messages.customer".
QString customerName(const Json& conversation, const QString& lang);

// A reloaded list (`answer`, asked with limit min(target, 100)) merged with
// the list shown: up to 100 it replaces the list; beyond (after "more"), the
// answer's conversations replace their older copies, the others are kept,
// and the whole list is sorted by `last_message_at`, newest first.
Json mergeList(const Json& shown, const Json& answer, int target);
// The next page appended: only the conversations not listed yet.
Json appendPage(const Json& shown, const Json& page);

// The thread shown after a reload of conversation `id`: when the thread on
// screen is that conversation, the older messages shown that precede the
// answer's first one and are not in it stay in front (and `has_more` stays
// as it was); otherwise the answer replaces the thread.
struct Thread {
    std::string conversationId;
    Json conversation = nullptr;
    Json messages = Json::array();
    bool hasMore = false;
};
Thread mergeThread(const Thread& shown, const std::string& id, const Json& answer);
// The answer brings a customer message the thread on screen does not show.
bool bringsNewCustomerMessage(const Thread& shown, const Json& answerMessages);
// Older messages put in front of those shown, without repeats.
Json prependOlder(const Json& shown, const Json& older);

// The reply box after a send of `sent` completed: emptied only when it still
// holds the text that was sent and the same conversation is open.
QString replyAfterSend(const QString& box, const QString& sent, bool sameConversation);

// An attachment's name as a plain file name: no folders, no control
// characters, no leading dots, at most 120 characters; "adjunto" when
// nothing is left. A name from the server can never leave the folder it is
// saved in.
QString safeFileName(const QString& name);
// A free path in `folder` for `name`: "name", then "name (2)", "name (3)" …,
// so that a download never replaces a file already there.
QString freePath(const QString& folder, const QString& name);

}  // namespace messages
