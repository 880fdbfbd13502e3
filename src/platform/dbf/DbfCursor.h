#pragma once
// Navigational access to a table, record by record, as the agent appends
// and edits SINFTERC: move, locate, append or edit, set fields, post.
// Nothing reaches the file before Post(); Cancel() (or destroying the
// cursor) discards an appended or edited record that was not posted.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/dbf/DbfRecord.h"
#include "platform/dbf/DbfValue.h"

namespace fisc::dbf {

class DbfTable;

class DbfCursor {
 public:
  explicit DbfCursor(DbfTable& table);

  // Moves to the first record / the next one (deleted records included,
  // as the host's navigational tables show them with SET DELETED OFF).
  bool First();
  bool Next();
  bool Eof() const { return eof_; }
  std::uint32_t RecNo() const { return current_.RecNo(); }
  const DbfRecord& Current() const { return current_; }

  // From the first record: moves to the first whose field equals the value
  // (text exact and case-sensitive, trailing blanks ignored). False and Eof()
  // when none does.
  bool Locate(std::string_view field, const DbfValue& value);

  // Starts a new blank record / an edit of the current one.
  void Append();
  void Edit();
  bool Editing() const { return state_ != State::Browse; }
  DbfValue Value(std::string_view field) const { return current_.Value(field); }
  void SetValue(std::string_view field, const DbfValue& value);
  // Writes the record (table and index); EDbfError leaves the table as it
  // was and the cursor still editing.
  void Post();
  void Cancel();

 private:
  enum class State { Browse, Inserting, Editing };
  DbfTable& table_;
  DbfRecord current_;
  DbfRecord before_;
  State state_ = State::Browse;
  bool eof_ = true;
};

}  // namespace fisc::dbf
