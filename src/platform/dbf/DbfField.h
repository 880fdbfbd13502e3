#pragma once
// One column of a table as its field descriptor states it.
#include <cstdint>
#include <string>

namespace fisc::dbf {

// The field types this layer understands. A table with any other type opens;
// its values read as raw text and writes to it are refused.
enum class DbfFieldType : char {
  Character = 'C',
  Numeric = 'N',
  Float = 'F',
  Date = 'D',
  Logical = 'L',
  Memo = 'M',
  DateTime = 'T',
  Integer = 'I',
  Double = 'B',
  Currency = 'Y',
};

struct DbfField {
  std::string name;          // upper case as stored (ASCII)
  char type = 'C';           // type letter as stored; compare with DbfFieldType
  std::uint8_t length = 0;   // bytes in the record
  std::uint8_t decimals = 0;
  std::uint8_t flags = 0;    // VFP field flags (format::kField*)
  std::uint32_t offset = 0;  // from the start of the record (after the deleted flag: >= 1)

  DbfFieldType Type() const { return static_cast<DbfFieldType>(type); }
  // True for the types listed in DbfFieldType.
  bool Known() const;
};

}  // namespace fisc::dbf
