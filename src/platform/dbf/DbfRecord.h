#pragma once
// One record of a table: a copy of its bytes with typed access to its
// fields. Reading a record never touches the file again, except memo text,
// which is read from the memo file when asked for.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfValue.h"

namespace fisc::dbf {

namespace detail {
struct TableLayout;
}

class DbfRecord {
 public:
  DbfRecord() = default;

  // 1-based position in the table; 0 for a record not yet appended.
  std::uint32_t RecNo() const { return recno_; }
  bool Deleted() const;
  void SetDeleted(bool deleted);

  std::size_t FieldCount() const;
  const DbfField& Field(std::size_t index) const;
  // Case-insensitive; nullopt when the table has no such field.
  std::optional<std::size_t> FieldIndex(std::string_view name) const;

  // Typed value (see DbfValue). Unknown names throw EDbfError.
  DbfValue Value(std::size_t index) const;
  DbfValue Value(std::string_view name) const;

  // The value as text, UTF-8: C without trailing blanks, M the memo text, N/F
  // the digits without blanks, D "YYYYMMDD" (empty when blank), L "T"/"F"/"",
  // I/B/Y/T in plain decimal / ISO form.
  std::string Text(std::size_t index) const;
  std::string Text(std::string_view name) const;

  // The field's bytes as they are in the record.
  std::string_view Raw(std::size_t index) const;

  // Sets a field. The value is converted to the field's type (a text for a
  // N field is parsed, a text for a D field is "YYYYMMDD" or "dd/MM/yyyy",
  // ...). A value that does not fit (too long text, number out of the
  // field's width, invalid date) throws EDbfError naming the field: nothing
  // is truncated silently. Character text is stored in the table's code
  // page; characters it cannot hold become '?'.
  void SetValue(std::size_t index, const DbfValue& value);
  void SetValue(std::string_view name, const DbfValue& value);

  // The whole record as stored (deleted flag first).
  const std::string& Bytes() const { return bytes_; }

 private:
  friend class DbfTable;
  friend class DbfCursor;
  std::shared_ptr<const detail::TableLayout> layout_;
  std::string bytes_;
  std::uint32_t recno_ = 0;
  // Memo fields set on this record, written to the memo file when the
  // record is appended or updated.
  std::map<std::size_t, std::string> pendingMemos_;
};

}  // namespace fisc::dbf
