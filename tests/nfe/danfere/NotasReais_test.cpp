// Every real invoice of the public reference documents goes the printer's
// road (the form Calvix uses, the embedded template, PDF export) and its
// PDF carries the invoice's formatted access key, issuer name and total.
// Skipped where the reference folder is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nfe/doc/dfeNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "platform/report/ReportTestSupport.h"
#include "nfe/danfere/FrmDANF.h"

namespace fisc::danfere {
namespace {

namespace fs = std::filesystem;
using report::testing::HaveTool;
using report::testing::Quoted;
using report::testing::RunCommand;
using report::testing::TestDir;

// Runs of blanks, tabs and line breaks made one blank: a name the layout
// wraps in its box still reads as the name.
std::string Normalizar(std::string_view s) {
  std::string r;
  bool branco = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      branco = true;
      continue;
    }
    if (branco && !r.empty()) r += ' ';
    branco = false;
    r += c;
  }
  return r;
}

// "3524 0512 ..." as the key box prints it.
std::string ChaveFormatada(const std::string& chave) {
  std::string r;
  for (size_t i = 0; i < chave.size(); ++i) r += (i > 0 && i % 4 == 0 ? " " : "") + std::string(1, chave[i]);
  return r;
}

// 1234567.8 -> "1.234.567,80", as the money cells print.
std::string Dinheiro(Currency valor) {
  int64_t centavos = (valor.Raw() + (valor.Raw() >= 0 ? 50 : -50)) / 100;
  const bool negativo = centavos < 0;
  if (negativo) centavos = -centavos;
  std::string inteiro = std::to_string(centavos / 100);
  for (int p = static_cast<int>(inteiro.size()) - 3; p > 0; p -= 3) inteiro.insert(static_cast<size_t>(p), ".");
  const int64_t cent = centavos % 100;
  return (negativo ? "-" : "") + inteiro + "," + (cent < 10 ? "0" : "") + std::to_string(cent);
}

std::vector<fs::path> NotasDeReferencia() {
  std::vector<fs::path> r;
  const fs::path pasta = fs::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "nfe";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (e.is_regular_file() && e.path().extension() == ".xml") r.push_back(e.path());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(NotasReais, EveryReferenceInvoiceRendersWithItsKeyIssuerAndTotal) {
  const auto arquivos = NotasDeReferencia();
  if (arquivos.empty()) GTEST_SKIP() << "reference invoices absent";
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const fs::path saida = TestDir("notas_reais");

  int renderizadas = 0;
  for (const fs::path& arquivo : arquivos) {
    SCOPED_TRACE(arquivo.filename().string());
    TFrmDANF form;
    form.FiscNFeDANFERE1.MostrarStatus = false;
    TNotasFiscais& notas = form.FiscNFe1.NotasFiscais();
    ASSERT_NO_THROW(notas.LoadFromFile(arquivo.string()));
    if (notas.Count() == 0) continue;  // an event or a summary: nothing to print

    const fs::path pdf = saida / (arquivo.stem().string() + ".pdf");
    form.FiscNFeDANFERE1.Detalhado = true;  // as Calvix prints
    form.FiscNFeDANFERE1.ArquivoPDF = pdf.string();
    if (notas[0].NFe().Ide.modelo == 65) {
      // Consumer invoices have a DANFE of their own: refused, not printed.
      EXPECT_THROW(notas.ImprimirPDF(), std::exception);
      EXPECT_FALSE(fs::exists(pdf));
      continue;
    }
    ASSERT_NO_THROW(notas.ImprimirPDF());
    ASSERT_TRUE(fs::exists(pdf));
    const std::string texto = Normalizar(RunCommand("pdftotext " + Quoted(pdf) + " -").Output);

    for (int i = 0; i < notas.Count(); ++i) {
      const TNFe& nfe = notas[i].NFe();
      SCOPED_TRACE("NF-e " + nfe.infNFe.ID);
      EXPECT_NE(texto.find(ChaveFormatada(nfe.infNFe.ID)), std::string::npos) << "key";
      EXPECT_NE(texto.find(Normalizar(nfe.Emit.xNome)), std::string::npos) << "issuer " << nfe.Emit.xNome;
      EXPECT_NE(texto.find(Dinheiro(nfe.Total.ICMSTot.vNF)), std::string::npos)
          << "total " << Dinheiro(nfe.Total.ICMSTot.vNF);
    }
    ++renderizadas;
  }
  EXPECT_GT(renderizadas, 0);
}

}  // namespace
}  // namespace fisc::danfere
