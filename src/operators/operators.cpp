/*
 * Ties the operator records to their JSON fields, with a format for OperatorEntry that takes
 * defaults for damaged items.
 */
#include "operators/operators.h"

QUELVO_JSON_RECORD(OperatorRecord, "operator", AbsentField::Null, member_id, name, max_discount,
                   manager, token, expires_at)
QUELVO_JSON_RECORD(OperatorEntry, "operator entry",
                   (json_record::Format{AbsentField::Null, OtherType::Default, NotObject::Default}),
                   member_id, name, max_discount)
