#pragma once
// The back office of the seeded stores: web-shop orders of every carrier kind
// and state, customer conversations with their messages and attachments, and
// the store wallet. Kept as JSON records in their own tables.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

class Db;
struct SeedPlan;

void createBackofficeSchema(Db& db);
void dropBackofficeSchema(Db& db);
void writeBackofficeSeed(Db& db, const SeedPlan& plan);

// A new web-shop order for `sellerId` with `lines` lines to prepare (none:
// it arrives prepared, one package waiting for its carrier); gives its record.
Json addWebOrder(Db& db, const std::string& sellerId, int lines);
// A new customer message in conversation `conversationId` (a new
// conversation when empty) of `sellerId`; gives {conversation_id, message}.
Json addCustomerMessage(Db& db, const std::string& sellerId, const std::string& conversationId,
                        const std::string& body);

// The next position of a message in a conversation's thread, and a message
// stored at it.
int nextMessageSeq(Db& db, const std::string& conversationId);
void storeMessage(Db& db, const std::string& conversationId, int seq, const Json& message);

// The file of a seeded attachment by its kind ("png" or "pdf"), made here.
std::string attachmentBytes(const std::string& kind);
// A one-page PDF showing `lines` (plain ASCII is safest).
std::string pdfWithText(const std::vector<std::string>& lines);

}  // namespace demo
