/*
 * Tells whether a field's type letter is listed in DbfFieldType.
 */
#include "platform/dbf/DbfField.h"

#include <string_view>

namespace fisc::dbf {

bool DbfField::Known() const {
  return std::string_view("CNFDLMTIBY").find(type) != std::string_view::npos;
}

}  // namespace fisc::dbf
