#include "operators/operators.h"

QUELVO_JSON_RECORD(OperatorRecord, "operator", AbsentField::Null, member_id, name, max_discount,
                   manager, token, expires_at)
