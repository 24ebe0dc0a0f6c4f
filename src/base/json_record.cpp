/*
 * Throws the error for refused JSON, with the record's name appended.
 */
#include "base/json_record.h"

namespace json_record {

void refuse(const char* record) {
    throw std::runtime_error(std::string("registro no válido: ") + record);
}

}  // namespace json_record
