// The "dbf" virtual-table module. Its shape follows SQLite's own modules over
// flat files: every xMethod says when SQLite calls it and what it must do.
#include "platform/sql/DbfVirtualTable.h"

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/DbfTable.h"

namespace fisc::sql {
namespace {

using dbf::DbfField;
using dbf::DbfFieldType;
using dbf::DbfRecord;
using dbf::DbfTable;
using dbf::DbfValue;

// One table of the connection: what xConnect learned from the file.
struct TabelaDbf : sqlite3_vtab {
  std::string Arquivo;                // the table's file
  std::vector<DbfField> Campos;       // columns, in the order declared
  std::vector<std::string> TagDoCampo;  // tag answering equalities, "" when none
  double Registros = 0;               // record count when connected (cost estimates)
  TEstatisticasDbf* Estatisticas = nullptr;  // borrowed from the connection; may be null
};

// One running statement's walk over a table.
struct CursorDbf : sqlite3_vtab_cursor {
  std::optional<DbfTable> Tabela;     // opened by xOpen, for this run only
  std::vector<std::uint32_t> Lista;   // records found by a seek
  bool PorLista = false;              // walking Lista instead of 1..Total
  std::size_t Posicao = 0;            // next index into Lista
  std::uint32_t Total = 0;            // records in the table (scan)
  std::uint32_t Proximo = 1;          // next record number to read (scan)
  DbfRecord Registro;                 // current row
  bool Fim = true;
};

TabelaDbf* Tabela(sqlite3_vtab* v) { return static_cast<TabelaDbf*>(v); }
CursorDbf* Cursor(sqlite3_vtab_cursor* c) { return static_cast<CursorDbf*>(c); }

// Hands an error message to SQLite, which frees it.
void DefinirErro(sqlite3_vtab* v, const std::string& msg) {
  sqlite3_free(v->zErrMsg);
  v->zErrMsg = sqlite3_mprintf("%s", msg.c_str());
}

// The argument of USING dbf('...'): quotes removed, doubled quotes undone.
std::optional<std::string> SemAspas(std::string_view s) {
  if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') return std::nullopt;
  std::string r;
  for (std::size_t k = 1; k + 1 < s.size(); ++k) {
    r += s[k];
    if (s[k] == '\'') ++k;  // the second of a doubled quote
  }
  return r;
}

const char* TipoSql(const DbfField& f) {
  switch (f.Type()) {
    case DbfFieldType::Numeric:
    case DbfFieldType::Float: return f.decimals == 0 ? "INTEGER" : "REAL";
    case DbfFieldType::Integer:
    case DbfFieldType::Logical: return "INTEGER";
    case DbfFieldType::Double:
    case DbfFieldType::Currency: return "REAL";
    default: return "TEXT";
  }
}

std::string Declaracao(const std::vector<DbfField>& campos) {
  std::string sql = "CREATE TABLE x(";
  for (std::size_t k = 0; k < campos.size(); ++k) {
    if (k) sql += ", ";
    sql += "\"" + campos[k].name + "\" " + TipoSql(campos[k]);
  }
  return sql + ")";
}

bool MesmosCampos(const std::vector<DbfField>& a, const std::vector<DbfField>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].name != b[k].name || a[k].type != b[k].type || a[k].length != b[k].length ||
        a[k].decimals != b[k].decimals)
      return false;
  return true;
}

// Runs `f` and turns any exception into an SQLite error on the table.
template <typename F>
int Protegido(sqlite3_vtab* v, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    DefinirErro(v, e.what());
    return SQLITE_ERROR;
  }
}

// Reads records until a live one is current, or the end.
void AvancarAteVivo(CursorDbf& c, TEstatisticasDbf* est) {
  for (;;) {
    std::uint32_t recno;
    if (c.PorLista) {
      if (c.Posicao >= c.Lista.size()) break;
      recno = c.Lista[c.Posicao++];
    } else {
      if (c.Proximo > c.Total) break;
      recno = c.Proximo++;
    }
    c.Registro = c.Tabela->Read(recno);
    if (est) ++est->RegistrosLidos;
    if (!c.Registro.Deleted()) {
      c.Fim = false;
      return;
    }
  }
  c.Fim = true;
}

void Data(sqlite3_context* ctx, const dbf::DbfDate& d, const dbf::DbfDateTime* dt) {
  char buf[32];
  if (dt) {
    const std::uint32_t s = dt->millis / 1000;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02u:%02u:%02u", d.year, d.month, d.day,
                  s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  }
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void Resultado(sqlite3_context* ctx, const DbfField& campo, const DbfValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (const auto* d = std::get_if<double>(&v)) {
    // A field without decimals holds whole numbers: give them as integers.
    const bool inteiro = campo.decimals == 0 && (campo.Type() == DbfFieldType::Numeric ||
                                                 campo.Type() == DbfFieldType::Float);
    if (inteiro && *d >= -9.2e18 && *d <= 9.2e18 && *d == static_cast<double>(static_cast<std::int64_t>(*d)))
      sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(*d));
    else
      sqlite3_result_double(ctx, *d);
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *i);
  } else if (const auto* b = std::get_if<bool>(&v)) {
    sqlite3_result_int(ctx, *b ? 1 : 0);
  } else if (const auto* dd = std::get_if<dbf::DbfDate>(&v)) {
    Data(ctx, *dd, nullptr);
  } else if (const auto* dt = std::get_if<dbf::DbfDateTime>(&v)) {
    Data(ctx, dt->date, dt);
  } else if (const auto* y = std::get_if<dbf::DbfCurrency>(&v)) {
    sqlite3_result_double(ctx, static_cast<double>(y->units) / 10000.0);
  } else {
    sqlite3_result_null(ctx);
  }
}

// ---------------------------------------------------------------------------
// The methods.

// xConnect: called for CREATE VIRTUAL TABLE (as xCreate) and whenever a
// connection meets the table in its schema. Opens the file once to learn its
// columns and which of them a tag can seek, declares the columns, and closes
// the file again: each statement run opens it anew (xOpen).
int dbfConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** ppVtab,
               char** pzErr) {
  *ppVtab = nullptr;
  try {
    if (argc != 4) {
      *pzErr = sqlite3_mprintf("dbf: um argumento esperado, o arquivo da tabela");
      return SQLITE_ERROR;
    }
    const auto arquivo = SemAspas(argv[3]);
    if (!arquivo) {
      *pzErr = sqlite3_mprintf("dbf: o arquivo da tabela vai entre aspas simples: %s", argv[3]);
      return SQLITE_ERROR;
    }
    auto t = std::make_unique<TabelaDbf>();  // value-initialised: the sqlite3_vtab part is zero
    t->Arquivo = *arquivo;
    t->Estatisticas = static_cast<TEstatisticasDbf*>(aux);
    {
      const DbfTable tabela = DbfTable::Open(t->Arquivo);
      t->Campos = tabela.Fields();
      t->Registros = tabela.RecordCount();
      for (const auto& campo : t->Campos) {
        const dbf::CdxTag* tag =
            campo.Type() == DbfFieldType::Character ? tabela.TagForField(campo.name) : nullptr;
        t->TagDoCampo.push_back(tag ? tag->Name() : std::string());
      }
    }
    const int rc = sqlite3_declare_vtab(db, Declaracao(t->Campos).c_str());
    if (rc != SQLITE_OK) {
      *pzErr = sqlite3_mprintf("dbf: %s", sqlite3_errmsg(db));
      return rc;
    }
    *ppVtab = t.release();
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    *pzErr = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
}

// xDisconnect / xDestroy: the connection closes or drops the table. The file
// is the host's and stays where it is.
int dbfDisconnect(sqlite3_vtab* v) {
  delete Tabela(v);
  return SQLITE_OK;
}

// xBestIndex: called while a statement is prepared, once per way SQLite
// thinks of reading the table. An equality on a column with a tag asks for
// a seek (idxNum = column + 1, idxStr = tag name, the value as argv[0]);
// anything else is a scan. SQLite still checks the equality on every row
// the seek gives, so a seek only has to find at least the equal records.
int dbfBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  TabelaDbf* t = Tabela(v);
  for (int k = 0; k < info->nConstraint; ++k) {
    const auto& c = info->aConstraint[k];
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0) continue;
    const auto col = static_cast<std::size_t>(c.iColumn);
    if (col >= t->TagDoCampo.size() || t->TagDoCampo[col].empty()) continue;
    // The tag orders bytes; an equality under another collation (NOCASE)
    // may hold for records the seek would not find.
    const char* coll = sqlite3_vtab_collation(info, k);
    if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
    info->aConstraintUsage[k].argvIndex = 1;
    info->idxNum = c.iColumn + 1;
    info->idxStr = sqlite3_mprintf("%s", t->TagDoCampo[col].c_str());
    info->needToFreeIdxStr = 1;
    info->estimatedCost = 10;
    info->estimatedRows = 1;
    return SQLITE_OK;
  }
  info->idxNum = 0;
  info->estimatedCost = 100 + t->Registros;
  info->estimatedRows = static_cast<sqlite3_int64>(t->Registros) + 1;
  return SQLITE_OK;
}

// xOpen: a statement starts reading the table. Opens the file now, so the
// run sees the table as it is at this moment.
int dbfOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** ppCursor) {
  return Protegido(v, [&] {
    auto c = std::make_unique<CursorDbf>();
    c->pVtab = v;
    c->Tabela.emplace(DbfTable::Open(Tabela(v)->Arquivo));
    // Columns were declared from the file as it was; a table the host has
    // restructured since would give values under the wrong names.
    if (!MesmosCampos(c->Tabela->Fields(), Tabela(v)->Campos))
      throw std::runtime_error("A estrutura da tabela " + Tabela(v)->Arquivo +
                               " mudou desde que a conexão a abriu; reabra a conexão");
    *ppCursor = c.release();
    return SQLITE_OK;
  });
}

// xClose: the statement is done with the cursor (finished, reset or
// finalized).
int dbfClose(sqlite3_vtab_cursor* cur) {
  delete Cursor(cur);
  return SQLITE_OK;
}

// xFilter: starts (or restarts: the inner side of a join restarts once per
// outer row) a walk with the plan xBestIndex chose, and moves to the first
// live record.
int dbfFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc,
              sqlite3_value** argv) {
  CursorDbf& c = *Cursor(cur);
  TabelaDbf* t = Tabela(cur->pVtab);
  return Protegido(cur->pVtab, [&] {
    c.Lista.clear();
    c.Posicao = 0;
    c.PorLista = false;
    c.Tabela->Refresh();  // records appended since the last walk are seen
    const dbf::CdxTag* tag = idxNum > 0 && idxStr && argc == 1 ? c.Tabela->FindTag(idxStr) : nullptr;
    if (tag) {
      c.PorLista = true;
      if (t->Estatisticas) ++t->Estatisticas->Buscas;
      // "col = NULL" holds for no row.
      if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const auto n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
        c.Lista = c.Tabela->SeekEqual(*tag, DbfValue(std::string(texto ? texto : "", n)));
      }
    } else {
      // No plan, or the tag is gone since the statement was prepared.
      c.Total = c.Tabela->RecordCount();
      c.Proximo = 1;
      if (t->Estatisticas) ++t->Estatisticas->Varreduras;
    }
    AvancarAteVivo(c, t->Estatisticas);
    return SQLITE_OK;
  });
}

// xNext: moves to the next live record.
int dbfNext(sqlite3_vtab_cursor* cur) {
  return Protegido(cur->pVtab, [&] {
    AvancarAteVivo(*Cursor(cur), Tabela(cur->pVtab)->Estatisticas);
    return SQLITE_OK;
  });
}

// xEof: asked after xFilter and every xNext; true ends the walk.
int dbfEof(sqlite3_vtab_cursor* cur) { return Cursor(cur)->Fim ? 1 : 0; }

// xColumn: the value of column i of the current row. Values are converted
// only when asked for, so a memo no statement reads is never read.
int dbfColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  return Protegido(cur->pVtab, [&] {
    const CursorDbf& c = *Cursor(cur);
    const auto col = static_cast<std::size_t>(i);
    Resultado(ctx, Tabela(cur->pVtab)->Campos.at(col), c.Registro.Value(col));
    return SQLITE_OK;
  });
}

// xRowid: the current row's rowid: its record number.
int dbfRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* pRowid) {
  *pRowid = Cursor(cur)->Registro.RecNo();
  return SQLITE_OK;
}

const sqlite3_module kModuloDbf = {
    /* iVersion    */ 0,
    /* xCreate     */ dbfConnect,
    /* xConnect    */ dbfConnect,
    /* xBestIndex  */ dbfBestIndex,
    /* xDisconnect */ dbfDisconnect,
    /* xDestroy    */ dbfDisconnect,
    /* xOpen       */ dbfOpen,
    /* xClose      */ dbfClose,
    /* xFilter     */ dbfFilter,
    /* xNext       */ dbfNext,
    /* xEof        */ dbfEof,
    /* xColumn     */ dbfColumn,
    /* xRowid      */ dbfRowid,
    /* xUpdate     */ nullptr,  // read-only
    /* xBegin      */ nullptr,
    /* xSync       */ nullptr,
    /* xCommit     */ nullptr,
    /* xRollback   */ nullptr,
    /* xFindMethod */ nullptr,
    /* xRename     */ nullptr,
    /* xSavepoint  */ nullptr,
    /* xRelease    */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

int RegistrarModuloDbf(sqlite3* db, TEstatisticasDbf* estatisticas) {
  return sqlite3_create_module_v2(db, "dbf", &kModuloDbf, estatisticas, nullptr);
}

}  // namespace fisc::sql
