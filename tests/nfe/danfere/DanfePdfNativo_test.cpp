// The report engine's own PDF writer against Qt's, on real invoices through
// the printer's road: the same pages to the eye (page images compared), the
// same text (pdftotext), every font embedded, a file qpdf finds sound and
// no larger than Qt's. Skipped where the reference folder or poppler's and
// qpdf's tools are absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/danfere/FrmDANF.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "platform/report/ComparaPaginas.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/report/qt/QtMeasurer.h"

namespace fisc::danfere {
namespace {

namespace fs = std::filesystem;
using report::testing::BlocosDiferentes;
using report::testing::HaveTool;
using report::testing::LerPgm;
using report::testing::Quoted;
using report::testing::RunCommand;
using report::testing::TestDir;

fs::path Referencia(const std::string& nome) {
  return fs::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "nfe" / nome;
}

// The DANFE of `xml` into `pdf`, with Qt's road or the native writer.
void Renderizar(const fs::path& xml, const fs::path& pdf, bool nativo) {
  TFrmDANF form;
  form.FiscNFeDANFERE1.MostrarStatus = false;
  form.FiscNFeDANFERE1.Detalhado = true;
  form.FiscNFeDANFERE1.ArquivoPDF = pdf.string();
  if (!nativo) {
    form.rptReport.SetMeasurer(std::make_shared<report::TQtMeasurer>());
    form.rptReport.PdfOptions.NativeWriter = false;
  }
  form.FiscNFe1.NotasFiscais().LoadFromFile(xml.string());
  form.FiscNFe1.NotasFiscais().ImprimirPDF();
}

// pdftotext's layout with runs of blanks made one, no empty lines, and the
// printing time
// (it moves between the two renderings) left out.
std::string Texto(const fs::path& pdf) {
  auto r = RunCommand("pdftotext -layout " + Quoted(pdf) + " -");
  std::istringstream in(r.Output);
  std::string linha, out;
  while (std::getline(in, linha)) {
    if (linha.find("DATA E HORA DA IMPRESS") != std::string::npos) continue;
    std::string l;
    for (char c : linha)
      if (c != ' ' || (!l.empty() && l.back() != ' ')) l += c;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    if (!l.empty()) out += l + "\n";
  }
  return out;
}

class DanfePdfNativo : public ::testing::TestWithParam<const char*> {};

TEST_P(DanfePdfNativo, SamePagesAndTextAsQtsInASmallerSoundFile) {
  const fs::path xml = Referencia(GetParam());
  if (!fs::exists(xml)) GTEST_SKIP() << "../shared/reference ausente";
  for (const char* t : {"pdftoppm", "pdftotext", "pdffonts", "qpdf"})
    if (!HaveTool(t)) GTEST_SKIP() << "sem " << t;
  const fs::path dir = TestDir("danfe_pdf_nativo");
  const fs::path qt = dir / "qt.pdf", nativo = dir / "nativo.pdf";
  Renderizar(xml, qt, false);
  Renderizar(xml, nativo, true);

  EXPECT_EQ(Texto(qt), Texto(nativo));
  EXPECT_LE(fs::file_size(nativo), fs::file_size(qt));

  auto fontes = RunCommand("pdffonts " + Quoted(nativo));
  ASSERT_EQ(fontes.Status, 0) << fontes.Output;
  std::istringstream linhas(fontes.Output);
  std::string linha;
  int contadas = 0;
  for (int n = 0; std::getline(linhas, linha); ++n) {
    if (n < 2) continue;  // header
    ++contadas;
    EXPECT_NE(linha.find(" yes yes yes "), std::string::npos) << "fonte não embutida como subconjunto: " << linha;
  }
  EXPECT_GT(contadas, 0);

  auto check = RunCommand("qpdf --check " + Quoted(nativo));
  EXPECT_EQ(check.Status, 0) << check.Output;

  ASSERT_EQ(RunCommand("pdftoppm -r 72 -gray " + Quoted(qt) + " " + Quoted(dir / "qt")).Status, 0);
  ASSERT_EQ(RunCommand("pdftoppm -r 72 -gray " + Quoted(nativo) + " " + Quoted(dir / "nativo")).Status, 0);
  std::vector<fs::path> paginas;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("qt-", 0) == 0) paginas.push_back(e.path());
  ASSERT_FALSE(paginas.empty());
  for (const fs::path& p : paginas) {
    const fs::path outra = dir / ("nativo-" + p.filename().string().substr(3));
    ASSERT_TRUE(fs::exists(outra)) << outra;
    EXPECT_LT(BlocosDiferentes(LerPgm(p), LerPgm(outra)), 0.002) << p.filename();
  }
  fs::remove_all(dir);
}

// Many items over pages with seven instalments; twelve instalments; a
// cancelled invoice (its watermark turned 45 degrees).
INSTANTIATE_TEST_SUITE_P(NotasReais, DanfePdfNativo,
                         ::testing::Values("nfe_v4.00_41itens_7dup.xml", "nfe_com_12_duplicatas_v4.00.xml",
                                           "cancelada_55_new_v4.00.xml"));

}  // namespace
}  // namespace fisc::danfere
