/*
 * Keeps one record in memory and moves it over a table, holding changes back until Post hands them
 * to DbfTable. First and Locate cancel a pending edit, while Next refuses to move during one. The
 * state decides whether Post appends or updates and what Cancel restores.
 */
#include "platform/dbf/DbfCursor.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

namespace fisc::dbf {

DbfCursor::DbfCursor(DbfTable& table) : table_(table) {}

bool DbfCursor::First() {
  Cancel();
  table_.Refresh();
  eof_ = table_.RecordCount() == 0;
  current_ = eof_ ? DbfRecord() : table_.Read(1);
  return !eof_;
}

// At the end current_ keeps the last record read; only eof_ changes.
bool DbfCursor::Next() {
  if (eof_) return false;
  if (Editing()) throw EDbfError("Registro em edição: grave ou cancele antes de mover");
  const std::uint32_t next = current_.RecNo() + 1;
  eof_ = next > table_.RecordCount();
  if (!eof_) current_ = table_.Read(next);
  return !eof_;
}

bool DbfCursor::Locate(std::string_view field, const DbfValue& value) {
  Cancel();
  table_.Refresh();
  const auto found = table_.Locate(field, value, 1);
  eof_ = !found;
  if (found) current_ = table_.Read(*found);
  return found.has_value();
}

void DbfCursor::Append() {
  Cancel();
  current_ = table_.NewRecord();
  state_ = State::Inserting;
  eof_ = false;
}

void DbfCursor::Edit() {
  if (eof_ || current_.RecNo() == 0) throw EDbfError("Nenhum registro para editar em " + table_.Path().string());
  // A second Edit must not replace before_, or Cancel would restore half-edited values.
  if (state_ == State::Editing) return;
  before_ = current_;
  state_ = State::Editing;
}

void DbfCursor::SetValue(std::string_view field, const DbfValue& value) {
  if (!Editing()) throw EDbfError("A tabela " + table_.Path().string() + " não está em edição");
  current_.SetValue(field, value);
}

void DbfCursor::Post() {
  if (state_ == State::Inserting) table_.Append(current_);
  else if (state_ == State::Editing) table_.Update(current_);
  // Reached only when the write did not throw, so a failed Post stays in edit.
  state_ = State::Browse;
}

void DbfCursor::Cancel() {
  if (state_ == State::Editing) current_ = before_;
  if (state_ == State::Inserting) {
    current_ = DbfRecord();
    eof_ = true;
  }
  state_ = State::Browse;
}

}  // namespace fisc::dbf
