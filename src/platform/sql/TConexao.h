#pragma once
// The SQL engine pointed at one company folder: every table file of the
// folder (NAME.DBF, letter case of neither name nor extension mattering) is
// the SQL table NAME, found when a statement first names it.
//
//   TConexao conexao(pastaFirma);
//   TConsulta consulta(conexao);
//   consulta.Open(" select chave_nfe from SINFTERC where chave_nfe = ?", {chave});
//
// The engine is SQLite with the "dbf" module (DbfVirtualTable.h) over an
// in-memory database that holds nothing but the table declarations; the
// folder's files are only read. The host's SQL dialect mostly is SQLite's:
// CAST(x AS SQL_INTEGER) converts to an integer as it should, because SQLite
// takes a type name containing "INT" as integer (SQL_CHAR as text, SQL_DOUBLE
// as real), so such statement texts run unchanged.
//
// Values reach statements as bound parameters, never pasted into the text.
// Statements cannot attach other databases, create tables over other files
// or load extensions: a statement reads this folder's tables and no others.
//
// Not thread-safe; one connection per thread.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/sql/DbfVirtualTable.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fisc::sql {

class TConsulta;

class TConexao {
 public:
  TConexao();  // not connected
  // Connects at once; see Open.
  explicit TConexao(const std::filesystem::path& pasta);
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;
  ~TConexao();

  // Points the engine at the folder, closing the previous connection first.
  // Throws ESqlError when the folder does not exist.
  void Open(const std::filesystem::path& pasta);
  // Closes every open query of the connection, then the connection. Safe to
  // call when closed.
  void Close();
  bool Connected() const { return FDb != nullptr; }
  const std::filesystem::path& Pasta() const { return FPasta; }

  // How the tables were read since the connection was made (tests, support).
  const TEstatisticasDbf& Estatisticas() const { return FEstatisticas; }

 private:
  friend class TConsulta;
  // A prepared statement (the caller finalizes it), the folder's tables it
  // names declared first. Throws ESqlError.
  sqlite3_stmt* Preparar(std::string_view sql);
  // Declares the table of that name when the folder has its file.
  bool DeclararTabela(const std::string& nome);
  static int Autorizar(void* self, int acao, const char*, const char*, const char*, const char*);

  sqlite3* FDb = nullptr;
  std::filesystem::path FPasta;
  TEstatisticasDbf FEstatisticas;
  std::set<TConsulta*> FConsultas;  // open queries, closed with the connection
  std::set<std::string> FDeclaradas;  // table names declared (upper case)
  bool FDeclarando = false;  // our own CREATE VIRTUAL TABLE is running
};

}  // namespace fisc::sql
