// The connection and query over small tables written by the test: names
// without regard to letter case, what each field type reads as, deleted
// records, values holding quotes, fresh data per statement, and the
// statements that must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TabelasDeTeste.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/TConexao.h"
#include "platform/sql/TConsulta.h"

namespace fisc::sql {
namespace {

using namespace teste;

// Rows given to CriarDbf list their values in this order, so moving a column means changing the
// rows too. QTD has no decimals and reads as an integer, while VALOR has two and reads as a real.
const std::vector<TCampoTeste> kCampos = {
    {"CODIGO", 'C', 6}, {"CGC", 'C', 14}, {"NOME", 'C', 30}, {"QTD", 'N', 5},
    {"VALOR", 'N', 10, 2}, {"DATA", 'D', 8}, {"ATIVO", 'L', 1}};

// Googletest builds a new fixture for each test, so a test may rewrite the table or close the
// connection without disturbing the others.
class TConexaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third row carries the deleted flag. The file therefore holds four records, of which
    // queries see three, and the counts in the tests below depend on both numbers.
    CriarDbf(FPasta.Caminho() / "forneced.dbf", kCampos,
             {
                 {{"000001", "12'345", "D'Ávila & Filhos", "7", "1234.50", "20150814", "T"}},
                 {{"000002", "' OR '1'='1", "O''Brien", "", "", "", "F"}},
                 {{"000003", "11222333000181", "Apagado", "1", "1", "20150101", "T"}, true},
                 {{"000004", "99", "  com brancos à esquerda", "-3", "-0.01", "20241231", "?"}},
             });
    FConexao.Open(FPasta.Caminho());
  }

  // Declared before the connection, so it is destroyed after it: members go in reverse order.
  TPastaTemporaria FPasta;
  TConexao FConexao;
};

// The statement orders by codigo because SQL promises no row order without it, and the loop
// compares row by row.
TEST_F(TConexaoTest, ValoresDeCadaTipo) {
  TConsulta q(FConexao);
  q.Open("select * from FORNECED order by codigo");
  // A null pointer here stands for NULL. Empty QTD, VALOR and DATA give NULL, and so does the
  // logical '?', whereas 'F' gives 0. The text "20150814" is expected as "2015-08-14".
  struct Linha {
    const char *codigo, *nome;
    TValorSql qtd, valor, data, ativo;
  } esperado[] = {
      {"000001", "D'Ávila & Filhos", 7, 1234.5, "2015-08-14", 1},
      {"000002", "O''Brien", nullptr, nullptr, nullptr, 0},
      {"000004", "  com brancos à esquerda", -3, -0.01, "2024-12-31", nullptr},
  };
  for (const auto& e : esperado) {
    // Stops the test before it reads fields past the last row.
    ASSERT_FALSE(q.Eof()) << e.codigo;
    EXPECT_EQ(q.FieldByName("codigo").AsString(), e.codigo);
    EXPECT_EQ(q.FieldByName("NOME").AsString(), e.nome) << "sem brancos à direita, os da esquerda ficam";
    EXPECT_EQ(q.FieldByName("Qtd"), e.qtd) << e.codigo << ": N sem decimais é inteiro";
    EXPECT_EQ(q.FieldByName("VALOR"), e.valor) << e.codigo;
    EXPECT_EQ(q.FieldByName("DATA"), e.data) << e.codigo << ": data ISO, vazia é NULL";
    EXPECT_EQ(q.FieldByName("ATIVO"), e.ativo) << e.codigo;
    q.Next();
  }
  EXPECT_TRUE(q.Eof()) << "o registro apagado não aparece";
}

// The second row's CGC is itself "' OR '1'='1", so binding must find that row alone. Pasted into
// the text between quotes, the same value would make the condition true for every row.
TEST_F(TConexaoTest, ValoresComAspasComoParametros) {
  TConsulta q(FConexao);
  struct Case {
    const char* cgc;
    const char* codigo;  // nullptr: no row
  } cases[] = {
      {"12'345", "000001"},
      {"' OR '1'='1", "000002"},
      {"' OR '1'='1' --", nullptr},
      {"11222333000181", nullptr},  // only in a deleted record
  };
  for (const auto& c : cases) {
    q.Open(" select codigo from forneced where cgc = ?", {c.cgc});
    if (!c.codigo) {
      EXPECT_TRUE(q.IsEmpty()) << c.cgc;
      continue;
    }
    ASSERT_FALSE(q.IsEmpty()) << c.cgc;
    EXPECT_EQ(q.FieldByName("codigo").AsString(), c.codigo);
    // A second row would mean that the value had acted as SQL.
    q.Next();
    EXPECT_TRUE(q.Eof()) << c.cgc;
  }
  q.Open("select count(*) n from forneced where nome = ?", {"D'Ávila & Filhos"});
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
}

TEST_F(TConexaoTest, BrancosAoFimNaoContamNasComparacoes) {
  TConsulta q(FConexao);
  // In SQL each doubled quote stands for one, so the name compared is O''Brien, with two quotes.
  // The bar added to cgc exposes padding: the value has 11 characters in a field of 14, and three
  // blanks would otherwise come before the bar.
  q.Open("select codigo from forneced where nome = 'O''''Brien' and cgc || '|' = ''' OR ''1''=''1|'");
  EXPECT_FALSE(q.IsEmpty());
  // "99" must measure 2, not the field's width of 14.
  q.Open("select length(cgc) n from forneced where codigo = '000004'");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
}

// Covers three changes under an open connection: new rows in the same columns are seen at once,
// different columns need a new Open, and a new file is found without one.
TEST_F(TConexaoTest, CadaComandoVeOArquivoComoEstaAgora) {
  TConsulta q(FConexao);
  q.Open("select count(*) n from forneced");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
  // Same columns as before, so the next statement works without reopening.
  CriarDbf(FPasta.Caminho() / "forneced.dbf", kCampos,
           {{{"000009", "1", "Novo", "1", "1", "20150814", "T"}}});
  q.Open("select codigo from forneced");
  EXPECT_EQ(q.FieldByName("codigo").AsString(), "000009");
  // A table the host restructured: an error, never values under wrong names.
  CriarDbf(FPasta.Caminho() / "forneced.dbf", {{"CODIGO", 'C', 6}, {"NOME", 'C', 30}},
           {{{"000010", "x"}}});
  try {
    q.Open("select codigo from forneced");
    ADD_FAILURE() << "aceito";
  } catch (const ESqlError& e) {
    EXPECT_NE(std::string(e.what()).find("reabra a conexão"), std::string::npos) << e.what();
  }
  // Opens again with no Close in between; the new column list is then accepted.
  FConexao.Open(FPasta.Caminho());
  q.Open("select nome from forneced");
  EXPECT_EQ(q.FieldByName("nome").AsString(), "x");
  // A table file that appears after the connection was made.
  CriarDbf(FPasta.Caminho() / "NOVA.DBF", kCampos, {});
  // count(*) yields one row even for an empty table, so the field can be read.
  q.Open("select count(*) n from nova");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 0);
}

// Exact counts work because the connection is new in each test. The four records read include the
// deleted one, which is examined though never returned.
TEST_F(TConexaoTest, SemIndiceLeATabelaInteira) {
  TConsulta q(FConexao);
  q.Open("select codigo from forneced where cgc = ?", {"99"});
  EXPECT_EQ(FConexao.Estatisticas().Varreduras, 1u);
  EXPECT_EQ(FConexao.Estatisticas().Buscas, 0u);
  EXPECT_EQ(FConexao.Estatisticas().RegistrosLidos, 4u);
}

// The files are made after SetUp opened the connection, so the bad table must be reported when a
// statement names it. The table in "sub" really exists, which shows that a name with a path does
// not reach it.
TEST_F(TConexaoTest, ComandosRecusados) {
  CriarDbf(FPasta.Caminho() / "outra.dbf", kCampos, {});
  std::ofstream(FPasta.Caminho() / "LIXO.DBF") << "isto não é uma tabela";
  fs::create_directories(FPasta.Caminho() / "sub");
  CriarDbf(FPasta.Caminho() / "sub" / "escondida.dbf", kCampos, {});
  TConsulta q(FConexao);
  // Some fragments are SQLite's own words, such as "no such column", so its explanation has to
  // survive inside the ESqlError text.
  struct Case {
    std::string sql;
    std::vector<TValorSql> params;
    const char* mensagem;  // part of the message
  } cases[] = {
      {"select * from inexistente", {}, "Tabela inexistente não encontrada"},
      {"select * from \"sub/escondida\"", {}, "não encontrada"},
      {"select * from \"../sub/escondida\"", {}, "não encontrada"},
      {"select * from lixo", {}, "LIXO.DBF"},
      {"selec * from forneced", {}, "Erro no comando SQL"},
      {"select nada from forneced", {}, "no such column"},
      {"insert into forneced(codigo) values('x')", {}, "may not be modified"},
      {"delete from forneced", {}, "may not be modified"},
      {"attach database '/tmp/x.db' as x", {}, "Erro no comando SQL"},
      {"create virtual table t using dbf('/etc/passwd')", {}, "not authorized"},
      {"drop table forneced", {}, "Erro no comando SQL"},
      {"select * from forneced where cgc = ?", {}, "espera 1 parâmetro(s) e recebeu 0"},
      {"select 1; select 2", {}, "Um comando SQL por vez"},
      {"   ", {}, "vazio"},
  };
  for (const auto& c : cases) {
    try {
      q.Open(c.sql, c.params);
      ADD_FAILURE() << c.sql << ": aceito";
    } catch (const ESqlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos)
          << c.sql << " -> " << e.what();
    }
    // The same query object runs all the cases, and a refused statement must not leave it active.
    EXPECT_FALSE(q.Active());
  }
  // The table is still there and whole.
  q.Open("select count(*) n from forneced");
  // Still the three live rows, so neither the delete nor the drop took effect.
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
}

TEST_F(TConexaoTest, FecharAConexaoFechaAsConsultas) {
  TConsulta q(FConexao);
  q.Open("select codigo from forneced");
  ASSERT_TRUE(q.Active());
  FConexao.Close();
  EXPECT_FALSE(q.Active());
  // "select 1" names no table, so the error comes from the closed connection itself.
  EXPECT_THROW(q.Open("select 1"), ESqlError);
  EXPECT_THROW(FConexao.Open(FPasta.Caminho() / "nao-existe"), ESqlError);

  TPastaTemporaria outra;  // pointed at another company
  CriarDbf(outra.Caminho() / "FORNECED.DBF", kCampos, {{{"000777", "1", "x", "1", "1", "", "T"}}});
  // The connection opens normally after the failed attempt above, and the old query object works
  // again. Code 000777 exists only in the second folder.
  FConexao.Open(outra.Caminho());
  q.Open("select codigo from forneced");
  EXPECT_EQ(q.FieldByName("codigo").AsString(), "000777");
}

// NULL converts to empty text and to 0, unlike an empty string, which throws below. Blanks around
// digits stay in the text but do not hinder the number, so " 000012 " gives 12.
TEST(TValorSql, Conversoes) {
  struct Case {
    TValorSql v;
    std::string texto;
    std::int64_t inteiro;
    double real;
  } cases[] = {
      {TValorSql(), "", 0, 0},
      {TValorSql(42), "42", 42, 42},
      {TValorSql(2.5), "2.5", 2, 2.5},
      {TValorSql(1234.0), "1234", 1234, 1234},
      {TValorSql(" 000012 "), " 000012 ", 12, 12},
      {TValorSql("-7"), "-7", -7, -7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.AsString(), c.texto);
    EXPECT_EQ(c.v.AsInteger(), c.inteiro) << c.texto;
    EXPECT_DOUBLE_EQ(c.v.AsFloat(), c.real) << c.texto;
  }
  // Text must be a whole integer: "1.5" throws although the number 2.5 above gives 2. The last
  // value is beyond the 64-bit limit of about 9.2e18 and must throw rather than wrap.
  for (const char* t : {"", "12a", "1.5", "abc", "99999999999999999999"})
    EXPECT_THROW(TValorSql(t).AsInteger(), ESqlError) << t;
  EXPECT_THROW(TValorSql("x").AsFloat(), ESqlError);
}

}  // namespace
}  // namespace fisc::sql
