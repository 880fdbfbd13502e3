#pragma once
// A query on a TConexao: runs one statement and walks its rows, as a dataset
// does.
//
//   TConsulta q(conexao);
//   q.Open("select CODIGO_NFE ,CHAVE_NFE, ST_NF from sinfterc where (ST_NF <> 'S')");
//   for (; !q.Eof(); q.Next())
//     Consultar(q.FieldByName("CHAVE_NFE").AsString());
//   q.Close();
//
// Open() replaces the previous statement. Values go in as parameters ('?'
// in the text, in order), never pasted into the text. Fields are read by
// name without regard to letter case; the values of the current row stay
// valid until Next() or Close().
//
// The connection must outlive the query; closing the connection closes the
// query.
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/TValorSql.h"

struct sqlite3_stmt;

namespace fisc::sql {

class TConexao;

class TConsulta {
 public:
  explicit TConsulta(TConexao& conexao);
  TConsulta(const TConsulta&) = delete;
  TConsulta& operator=(const TConsulta&) = delete;
  ~TConsulta();

  // Runs the statement and moves to its first row (Eof() when it has none).
  // Throws ESqlError when the statement or its tables fail; the query is
  // then closed.
  void Open(std::string_view sql, std::span<const TValorSql> parametros = {});
  void Open(std::string_view sql, std::initializer_list<TValorSql> parametros) {
    Open(sql, std::span<const TValorSql>(parametros.begin(), parametros.size()));
  }
  void Close();
  bool Active() const { return FStmt != nullptr; }

  bool Eof() const { return FEof; }
  // True when the statement gave no row (asked right after Open).
  bool IsEmpty() const { return FVazia; }
  void Next();

  std::size_t FieldCount() const { return FNomes.size(); }
  const std::string& FieldName(std::size_t i) const { return FNomes.at(i); }
  const TValorSql& Fields(std::size_t i) const;
  // Throws ESqlError naming the field when the result has none of that name.
  const TValorSql& FieldByName(std::string_view nome) const;
  // nullptr when the result has no field of that name.
  const TValorSql* FindField(std::string_view nome) const;

 private:
  friend class TConexao;
  void Passo();

  TConexao& FConexao;
  sqlite3_stmt* FStmt = nullptr;
  std::vector<std::string> FNomes;
  std::vector<TValorSql> FLinha;
  bool FEof = true;
  bool FVazia = true;
};

}  // namespace fisc::sql
