// The duplicate test the agent runs for every downloaded invoice, over a
// SINFTERC of 200,000 records whose structural index has a tag on CHAVE_NFE:
// answered by a seek in the tag, and by reading the whole table (the same
// statement with "+chave_nfe", which no tag can answer), in one binary.
//
// The table is the reference SINFTERC (3,000 records, five tags) grown by
// appends through the table layer; it is built once into the temporary
// folder and reused while its record count is right. The count can be set
// with FISC_SQL_BENCH_REGISTROS.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/DbfTable.h"
#include "platform/sql/TConexao.h"
#include "platform/sql/TConsulta.h"

namespace {

namespace fs = std::filesystem;
using namespace fisc;

std::uint32_t Registros() {
  const char* e = std::getenv("FISC_SQL_BENCH_REGISTROS");
  return e ? static_cast<std::uint32_t>(std::strtoul(e, nullptr, 10)) : 200000u;
}

std::string Chave(std::uint32_t n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "3515%040u", n * 7919u % 1000000007u);
  return buf;
}

// The folder with the grown table; empty when the reference is absent.
fs::path Pasta() {
  static const fs::path pasta = [] {
    const fs::path ref = fs::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "xbase";
    if (!fs::exists(ref / "SINFTERC.DBF")) return fs::path();
    const std::uint32_t total = Registros();
    const fs::path p = fs::temp_directory_path() / ("fisc_sql_bench_" + std::to_string(total));
    if (fs::exists(p / "SINFTERC.DBF") &&
        dbf::DbfTable::Open(p / "SINFTERC.DBF").RecordCount() == total)
      return p;
    fs::remove_all(p);
    fs::create_directories(p);
    for (const char* f : {"SINFTERC.DBF", "SINFTERC.CDX", "SINFTERC.FPT"}) {
      fs::copy_file(ref / f, p / f);
      fs::permissions(p / f, fs::perms::owner_read | fs::perms::owner_write);
    }
    auto t = dbf::DbfTable::Open(p / "SINFTERC.DBF", dbf::DbfOpenMode::ReadWrite);
    t.SetSyncWrites(false);
    for (std::uint32_t n = t.RecordCount() + 1; n <= total; ++n) {
      auto r = t.NewRecord();
      const std::string chave = Chave(n);
      r.SetValue("CHAVE_NFE", dbf::DbfValue(chave));
      r.SetValue("CODIGO_NFE", dbf::DbfValue(chave.substr(25, 9)));
      r.SetValue("SERIE_NFE", dbf::DbfValue(chave.substr(22, 3)));
      char nsu[16];
      std::snprintf(nsu, sizeof nsu, "%015u", 100000u + n);
      r.SetValue("COD_NSU", dbf::DbfValue(std::string(nsu)));
      r.SetValue("DT_EMIS", dbf::DbfValue(dbf::DbfDate{2015, 8, 1 + static_cast<int>(n % 28)}));
      r.SetValue("NOME_EMI", dbf::DbfValue("Fornecedor " + std::to_string(n % 997)));
      r.SetValue("ST_NF", dbf::DbfValue(std::string(n % 4 == 1 ? "P" : "S")));
      t.Append(r);
    }
    return p;
  }();
  return pasta;
}

void Duplicidade(benchmark::State& state, const char* sql) {
  const fs::path pasta = Pasta();
  if (pasta.empty()) {
    state.SkipWithError("tabelas de referência ausentes");
    return;
  }
  sql::TConexao conexao(pasta);
  sql::TConsulta q(conexao);
  const std::uint32_t total = Registros();
  std::uint32_t n = 3001;
  std::int64_t achados = 0;
  for (auto _ : state) {
    q.Open(sql, {Chave(n)});
    achados += q.IsEmpty() ? 0 : 1;
    n = n + 104729 > total ? 3001 + n % 1000 : n + 104729;
  }
  if (achados != static_cast<std::int64_t>(state.iterations()))
    state.SkipWithError("chave não encontrada");
  state.counters["buscas"] = static_cast<double>(conexao.Estatisticas().Buscas);
  state.counters["varreduras"] = static_cast<double>(conexao.Estatisticas().Varreduras);
}

void BM_DuplicidadePeloIndice(benchmark::State& state) {
  Duplicidade(state, " select chave_nfe from SINFTERC where chave_nfe = ?");
}
BENCHMARK(BM_DuplicidadePeloIndice)->Unit(benchmark::kMicrosecond);

void BM_DuplicidadeLendoATabela(benchmark::State& state) {
  Duplicidade(state, " select chave_nfe from SINFTERC where +chave_nfe = ?");
}
BENCHMARK(BM_DuplicidadeLendoATabela)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
