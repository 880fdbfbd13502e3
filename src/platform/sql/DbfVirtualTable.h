#pragma once
// The SQLite module "dbf": one xBase table (with its memo file and
// structural compound index) as a read-only virtual table.
//
//   CREATE VIRTUAL TABLE temp.sinfterc USING dbf('/dados/firma1/SINFTERC.DBF');
//   SELECT chave_nfe FROM sinfterc WHERE chave_nfe = ?;
//
// The single argument is the table's file, in single quotes. What the
// columns hold:
//   C, M        TEXT without trailing blanks (memo text read when asked for)
//   N, F        INTEGER when the field has no decimals, REAL otherwise
//   I / B, Y    INTEGER / REAL
//   D           TEXT 'YYYY-MM-DD', which orders and compares as dates do and
//               is what SQLite's date functions read
//   T           TEXT 'YYYY-MM-DD HH:MM:SS'
//   L           INTEGER 1 or 0
// An empty date or number is NULL. Deleted records are not rows. The rowid
// is the record number.
//
// An equality on a character column that a tag of the structural index
// holds as it is (no FOR condition, key = the field) is answered by a seek in
// that tag instead of reading every record; EXPLAIN QUERY PLAN shows the tag
// ("VIRTUAL TABLE INDEX n:TAG") and TEstatisticasDbf counts both ways.
//
// Each statement run opens the table file anew, so what the host or the
// navigational layer wrote before it is seen. Writes through SQL are refused
// (no xUpdate): the navigational layer keeps the indexes true.
#include <cstdint>

struct sqlite3;

namespace fisc::sql {

// How the module answered the statements of one connection.
struct TEstatisticasDbf {
  std::uint64_t Buscas = 0;          // filters answered by an index seek
  std::uint64_t Varreduras = 0;      // filters that read the whole table
  std::uint64_t RegistrosLidos = 0;  // records read, deleted ones included
};

// Registers "dbf" on the connection. `estatisticas` may be null; otherwise it
// must outlive the connection. Returns an SQLite result code.
int RegistrarModuloDbf(sqlite3* db, TEstatisticasDbf* estatisticas);

}  // namespace fisc::sql
