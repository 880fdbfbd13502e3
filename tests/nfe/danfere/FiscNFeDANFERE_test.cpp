// The report-engine DANFE component: its setting rules, the preparation of
// one or all invoices (later ones appended), preview / printer / PDF, the
// event report from a template file, and its errors. A small template that
// prints the invoice number and sheet on every page stands in for the DANFE,
// so each check sees which invoice ended up on which page.
#include "nfe/danfere/FiscNFeDANFERE.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/danfe/DANFETeste.h"
#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/report/qt/QtReport.h"

namespace fisc {
namespace {

namespace fs = std::filesystem;
using report::testing::HaveTool;
using report::testing::Quoted;
using report::testing::RunCommand;
using report::testing::TestDir;

// 50 mm of body under an 8 mm header: 8 item rows of 5 mm per page.
constexpr const char* kModeloDanfe = R"({
  "Pages": [ { "Name": "Page1", "PaperWidth": 100, "PaperHeight": 60, "Margins": [5, 5, 5, 5], "Bands": [
    { "Name": "Cabecalho", "Kind": "PageHeader", "Height": 8, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 90, 8], "Text": "NF [Identificacao.NNF] Folha [Page]" } ] },
    { "Name": "Itens", "Kind": "MasterData", "DataSet": "DadosProdutos", "Height": 5, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 90, 5], "Text": "[DadosProdutos.CProd]" } ] } ] } ]
})";

// The event report: one line per event, and whether an invoice came along.
constexpr const char* kModeloEvento = R"({
  "Variables": { "PossuiNFe": "N" },
  "Pages": [ { "Name": "Page1", "PaperWidth": 100, "PaperHeight": 60, "Margins": [5, 5, 5, 5], "Bands": [
    { "Name": "Titulo", "Kind": "ReportTitle", "Height": 8, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 90, 8], "Text": "EVENTOS NFe=[PossuiNFe]" } ] },
    { "Name": "Linhas", "Kind": "MasterData", "DataSet": "Eventos", "Height": 5, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 90, 5], "Text": "EV [Eventos.nSeqEvento] [Eventos.xCorrecao]" } ] } ] } ]
})";

// All text of a prepared page, runs joined by blanks.
std::string TextoDaPagina(const report::TPreparedPage& p) {
  std::string s;
  for (const auto& item : p.Items)
    if (const auto* t = std::get_if<report::TTextItem>(&item))
      for (const auto& run : t->Runs) {
        if (!s.empty()) s += ' ';
        s += run.Text;
      }
  return s;
}

// One field of "pdfinfo FILE" ("Title", "Pages"...), blanks trimmed.
std::string InfoPdf(const fs::path& pdf, const std::string& campo) {
  std::istringstream info(RunCommand("pdfinfo " + Quoted(pdf)).Output);
  for (std::string linha; std::getline(info, linha);)
    if (linha.rfind(campo + ":", 0) == 0) {
      size_t ini = linha.find_first_not_of(' ', campo.size() + 1);
      return ini == std::string::npos ? std::string() : linha.substr(ini);
    }
  return "(sem " + campo + ")";
}

std::vector<std::string> Paginas(const report::TPreparedReport& r) {
  std::vector<std::string> out;
  for (const auto& p : r.Pages()) out.push_back(TextoDaPagina(p));
  return out;
}

// An invoice numbered `numero` with `itens` items P1..Pn.
void Nota(TNFe& n, int numero, int itens) {
  teste::NotaBase(n);
  n.Ide.nNF = numero;
  n.infNFe.ID = "3515011122233300018155001" + std::string(9 - std::to_string(numero).size(), '0') +
                std::to_string(numero) + "1000000013";
  n.Det.Clear();
  for (int i = 1; i <= itens; ++i) n.Det.Add().Prod.cProd = "P" + std::to_string(i);
}

class DanfeRE : public ::testing::Test {
 protected:
  void SetUp() override {
    relatorio.LoadFromString(kModeloDanfe);
    danfe.SetReport(&relatorio);
    danfe.MostrarStatus = false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = TestDir(std::string("danfere_") + info->test_suite_name() + "_" + info->name());
  }

  TNFe& NovaNota(int numero, int itens) {
    TNFe& n = nfe.NotasFiscais().Add().NFe();
    Nota(n, numero, itens);
    return n;
  }

  void LigarNFe() { danfe.SetFiscNFe(&nfe); }

  report::TQtReport relatorio;
  TFiscNFe nfe;
  TFiscNFeDANFERE danfe;
  fs::path dir;
};

TEST(DanfeREConfiguracao, TributosPercentualPersonalizadoOnlyHoldsForPersonalizado) {
  struct Caso {
    TdfePercentualTributos antes;  // set first
    double valor;                  // then the custom percentage
    TdfePercentualTributos depois; // then the kind again
    double esperado;
    const char* porque;
  } casos[] = {
      {ptPersonalizado, 12.5, ptPersonalizado, 12.5, "kept while custom"},
      {ptValorProdutos, 12.5, ptValorProdutos, 0, "not custom: stored as 0"},
      {ptValorNF, 7, ptValorNF, 0, "not custom: stored as 0"},
      {ptPersonalizado, 12.5, ptValorNF, 0, "leaving custom resets the value"},
      {ptPersonalizado, 12.5, ptValorProdutos, 0, "leaving custom resets the value"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    TFiscNFeDANFERE d;
    d.SetTributosPercentual(c.antes);
    d.SetTributosPercentualPersonalizado(c.valor);
    d.SetTributosPercentual(c.depois);
    EXPECT_EQ(d.TributosPercentual(), c.depois);
    EXPECT_DOUBLE_EQ(d.TributosPercentualPersonalizado(), c.esperado);
  }
}

TEST_F(DanfeRE, EveryInvoiceOperationNeedsTheLinkedComponent) {
  NovaNota(1, 1);  // in a component the DANFE is not linked to
  const std::vector<std::pair<const char*, std::function<void()>>> operacoes = {
      {"ImprimirDANFE", [&] { danfe.ImprimirDANFE(nullptr); }},
      {"ImprimirDANFEResumido", [&] { danfe.ImprimirDANFEResumido(nullptr); }},
      {"ImprimirDANFEPDF", [&] { danfe.ImprimirDANFEPDF(nullptr); }},
  };
  danfe.ReportFile = "danfe.json";
  for (const auto& [nome, op] : operacoes) {
    SCOPED_TRACE(nome);
    try {
      op();
      ADD_FAILURE() << "no error";
    } catch (const EFiscNFeDANFERE& e) {
      EXPECT_STREQ(e.what(), "Propriedade FiscNFe não assinalada.");
    }
  }
  EXPECT_THROW(danfe.PreparedReport(), EFiscNFeDANFERE);
  EXPECT_TRUE(relatorio.PreparedPages().Empty());
}

TEST_F(DanfeRE, AnEmptyCollectionPrintsNothingAndRaisesNothing) {
  LigarNFe();
  danfe.SetPathPDF(dir.string());
  danfe.MostrarPreview = false;  // would print, if anything were prepared
  danfe.Report().PrintOptions.OutputFileName = (dir / "impresso.pdf").string();
  EXPECT_NO_THROW(danfe.ImprimirDANFE(nullptr));
  EXPECT_NO_THROW(danfe.ImprimirDANFEPDF(nullptr));
  EXPECT_TRUE(fs::is_empty(dir));
  danfe.ReportFile = "danfe.json";
  EXPECT_EQ(danfe.PreparedReport(), nullptr);
}

TEST_F(DanfeRE, AllInvoicesGoIntoOnePdfInCollectionOrder) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  NovaNota(7, 10);  // two pages
  NovaNota(8, 1);
  LigarNFe();
  danfe.SetPathPDF(dir.string());
  danfe.Sistema = "Sistema de Teste";
  danfe.ImprimirDANFEPDF(nullptr);

  // Page numbers restart for each invoice.
  EXPECT_EQ(Paginas(relatorio.PreparedPages()),
            (std::vector<std::string>{"NF 000.000.007 Folha 1 P1 P2 P3 P4 P5 P6 P7 P8", "NF 000.000.007 Folha 2 P9 P10",
                                      "NF 000.000.008 Folha 1 P1"}));
  // Named after the invoice filled last; one file holds them all.
  const fs::path pdf = dir / "35150111222333000181550010000000081000000013-nfe.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << "files: " << RunCommand("ls " + Quoted(dir)).Output;
  EXPECT_EQ(InfoPdf(pdf, "Pages"), "3");
  for (const char* campo : {"Title", "Subject", "Keywords"}) EXPECT_EQ(InfoPdf(pdf, campo), "Nota Fiscal Eletrônica");
  for (const char* campo : {"Author", "Creator"}) EXPECT_EQ(InfoPdf(pdf, campo), "Sistema de Teste");
}

TEST_F(DanfeRE, OneInvoiceStartsFromEmptyPagesAndAnExistingPdfIsReplaced) {
  TNFe& um = NovaNota(1, 1);
  danfe.ArquivoPDF = (dir / "saida.pdf").string();
  { std::ofstream(danfe.ArquivoPDF) << "antigo"; }
  danfe.ImprimirDANFEPDF(&um);
  danfe.ImprimirDANFEPDF(&um);  // no link needed for a given model
  EXPECT_EQ(Paginas(relatorio.PreparedPages()), std::vector<std::string>{"NF 000.000.001 Folha 1 P1"});
  std::ifstream f(danfe.ArquivoPDF, std::ios::binary);
  std::string inicio(5, '\0');
  f.read(inicio.data(), 5);
  EXPECT_EQ(inicio, "%PDF-");
}

TEST_F(DanfeRE, WithoutPathPdfTheFileGoesToTheSaveFolderWhichIsCreated) {
  NovaNota(3, 1);
  LigarNFe();
  const fs::path salvar = dir / "xml" / "salvos";
  nfe.Configuracoes().Geral().SetPathSalvar(salvar.string());
  danfe.ImprimirDANFEPDF(nullptr);
  EXPECT_TRUE(fs::exists(salvar / "35150111222333000181550010000000031000000013-nfe.pdf"));
  EXPECT_EQ(danfe.PathPDF(), salvar.string() + "/");
}

TEST_F(DanfeRE, ThePdfNameComesFromTheKeyAndNeverLeavesTheFolder) {
  danfe.SetPathPDF("/pasta");
  struct Caso {
    const char* chave;
    const char* arquivo;
    const char* porque;
  } casos[] = {
      {"35150111222333000181550010000000011000000013", "/pasta/35150111222333000181550010000000011000000013-nfe.pdf",
       "the usual key"},
      {"nfe3515", "/pasta/3515-nfe.pdf", "upper-cased, then every NFE removed"},
      {"1NFe2nfe3", "/pasta/123-nfe.pdf", "every occurrence, any case"},
      {"../../etc/x", "/pasta/.._.._ETC_X-nfe.pdf", "a forged key cannot climb out of the folder"},
      {"a\\b", "/pasta/A_B-nfe.pdf", "nor use the other separator"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(danfe.NomeArquivoPDF(c.chave), c.arquivo);
  }
}

TEST_F(DanfeRE, PrintCallsDecideDetalhadoAndTheDataModuleReadsTheComponentsSettings) {
  TNFe& um = NovaNota(1, 1);
  um.Total.ICMSTot.vTotTrib = Currency::FromDouble(10);
  danfe.ExibeCampoFatura = false;
  danfe.TributosFonte = "IBPT";
  danfe.SetTributosPercentual(ptPersonalizado);
  danfe.SetTributosPercentualPersonalizado(31.5);
  danfe.MarcaDaguaMSG = "CÓPIA";
  danfe.ExpandirDadosAdicionaisAuto = true;
  danfe.vTroco = Currency::FromDouble(2.5);
  danfe.DescricaoViaEstabelec = "Via da Loja";

  danfe.Detalhado = false;
  danfe.ImprimirDANFE(&um);  // the preview returns at once off-screen
  const TdmFiscNFeRE& dm = danfe.dmDanfe();
  EXPECT_EQ(&dm.DANFEClassOwner(), &danfe);
  EXPECT_TRUE(danfe.Detalhado);
  EXPECT_EQ(dm.NFe, &um);
  // What each setting decides in the data sets of that preparation.
  const TMemTable& imposto = dm.Tabela("CalculoImposto");
  const TMemTable& parametros = dm.Tabela("Parametros");
  EXPECT_EQ(dm.Tabela("Fatura").RecordCount(), 0);
  EXPECT_EQ(imposto.AsString(0, "VTribFonte"), "(Fonte: IBPT)");
  EXPECT_DOUBLE_EQ(imposto.Valor(0, "VTribPerc").Number, 31.5);
  EXPECT_DOUBLE_EQ(imposto.Valor(0, "vTroco").Number, 2.5);
  EXPECT_NE(parametros.AsString(0, "Mensagem0").find("CÓPIA"), std::string::npos);
  EXPECT_EQ(parametros.AsString(0, "ExpandirDadosAdicionaisAuto"), "S");
  EXPECT_EQ(parametros.AsString(0, "DescricaoViaEstabelec"), "Via da Loja");

  danfe.ImprimirDANFEResumido(&um);
  EXPECT_FALSE(danfe.Detalhado);
  danfe.ImprimirDANFE(&um);
  EXPECT_TRUE(danfe.Detalhado);
}

TEST_F(DanfeRE, PrintOptionsFollowTheSettings) {
  TNFe& um = NovaNota(1, 1);
  danfe.NumCopias = 3;
  danfe.ShowDialog = true;
  danfe.MostrarStatus = true;
  danfe.Impressora = "Laser do Financeiro";
  danfe.ImprimirDANFE(&um);
  EXPECT_EQ(relatorio.PrintOptions.Copies, 3);
  EXPECT_TRUE(relatorio.PrintOptions.ShowDialog);
  EXPECT_TRUE(relatorio.ShowProgress);
  EXPECT_EQ(relatorio.PrintOptions.PrinterName, "Laser do Financeiro");

  // An empty printer name leaves the report's choice alone.
  relatorio.PrintOptions.PrinterName = "Escolhida antes";
  danfe.Impressora.clear();
  danfe.ImprimirDANFE(&um);
  EXPECT_EQ(relatorio.PrintOptions.PrinterName, "Escolhida antes");
}

TEST_F(DanfeRE, WithoutPreviewTheDanfeGoesStraightToThePrinter) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is needed";
  NovaNota(1, 9);
  NovaNota(2, 1);
  LigarNFe();
  danfe.MostrarPreview = false;
  // Printing into a file stands in for the printer.
  relatorio.PrintOptions.OutputFileName = (dir / "impresso.pdf").string();
  nfe.NotasFiscais().Imprimir();
  EXPECT_EQ(InfoPdf(dir / "impresso.pdf", "Pages"), "3");
}

TEST_F(DanfeRE, PreparedReportOnlyOnceAReportFileIsNamed) {
  NovaNota(1, 1);
  NovaNota(2, 1);
  LigarNFe();
  EXPECT_EQ(danfe.PreparedReport(), nullptr);
  danfe.ReportFile = "   ";
  EXPECT_EQ(danfe.PreparedReport(), nullptr);
  EXPECT_TRUE(relatorio.PreparedPages().Empty()) << "nothing prepared while ReportFile is blank";

  danfe.ReportFile = "DANFE.json";  // never read: the template is the given report
  report::TPdfReport* r = danfe.PreparedReport();
  ASSERT_EQ(r, &relatorio);
  EXPECT_EQ(Paginas(r->PreparedPages()), (std::vector<std::string>{"NF 000.000.001 Folha 1 P1", "NF 000.000.002 Folha 1 P1"}));
}

TEST_F(DanfeRE, ErrorsOfTheReportEngineReachTheCallerAndNothingIsWritten) {
  TNFe& um = NovaNota(1, 1);
  relatorio.LoadFromString(R"({ "Pages": [ { "Name": "P", "Bands": [
    { "Name": "B", "Kind": "PageHeader", "Height": 5, "Objects": [
      { "Kind": "Text", "Bounds": [0, 0, 50, 5], "Text": "[Identificacao.CampoQueNaoExiste]" } ] } ] } ] })");
  danfe.ArquivoPDF = (dir / "x.pdf").string();
  EXPECT_THROW(danfe.ImprimirDANFEPDF(&um), report::EReportError);
  EXPECT_FALSE(fs::exists(danfe.ArquivoPDF));
}

TEST_F(DanfeRE, OperationsThisComponentDoesNotImplementKeepTheirNames) {
  TNFe& um = NovaNota(1, 1);
  const std::vector<std::pair<const char*, std::function<void()>>> operacoes = {
      {"ImprimirDANFEResumidoPDF", [&] { danfe.ImprimirDANFEResumidoPDF(&um); }},
      {"Imprimir", [&] { danfe.ImprimirINUTILIZACAO(&um); }},
      {"ImprimirPDF", [&] { danfe.ImprimirINUTILIZACAOPDF(&um); }},
  };
  for (const auto& [mensagem, op] : operacoes) {
    try {
      op();
      ADD_FAILURE() << mensagem << ": no error";
    } catch (const EFiscNFeDANFERE&) {
      ADD_FAILURE() << mensagem << ": not this component's error";
    } catch (const EFiscNFeException& e) {
      EXPECT_STREQ(e.what(), mensagem);
    }
  }
}

// ---- the event report ----

class EventoRE : public DanfeRE {
 protected:
  void SetUp() override {
    DanfeRE::SetUp();
    modelo = dir / "evento.json";
    std::ofstream(modelo) << kModeloEvento;
    TDANFEEvento e;
    e.Id = "ID1101103515011122233300018155001000000001100000001301";
    e.chNFe = "35150111222333000181550010000000011000000013";
    e.nSeqEvento = 1;
    e.xCorrecao = "ONDE SE LE 10 LEIA-SE 12";
    eventos.push_back(e);
    e.nSeqEvento = 2;
    e.xCorrecao = "PESO BRUTO 45 KG";
    eventos.push_back(e);
  }

  fs::path modelo;
  TDANFEEventos eventos;
};

TEST_F(EventoRE, ErrorsComeInTheOrderOfTheSteps) {
  struct Caso {
    std::string arquivo;
    bool ligado, comEventos;
    std::string mensagem;
    const char* porque;
  } casos[] = {
      {"", true, true, "Caminho do arquivo de impressão do EVENTO não assinalado.", "no template"},
      {"  ", false, false, "Caminho do arquivo de impressão do EVENTO não assinalado.", "blank is no template"},
      {"/nao/existe/evento.json", true, true,
       "Caminho do arquivo de impressão do EVENTO \"/nao/existe/evento.json\" inválido.", "missing file"},
      {"*", false, true, "Propriedade FiscNFe não assinalada.", "the template loads before the link test"},
      {"*", true, false, "Evento não foi assinalado.", "no event list"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    TFiscNFeDANFERE d;
    d.MostrarStatus = false;
    d.ReportFileEvento = c.arquivo == "*" ? modelo.string() : c.arquivo;
    if (c.ligado) d.SetFiscNFe(&nfe);
    if (c.comEventos) d.EventoNFe = &eventos;
    for (int op = 0; op < 2; ++op) {
      try {
        op == 0 ? d.ImprimirEVENTO(nullptr) : d.ImprimirEVENTOPDF(nullptr);
        ADD_FAILURE() << "no error";
      } catch (const EFiscNFeDANFERE& e) {
        EXPECT_EQ(e.what(), c.mensagem);
      }
    }
  }
}

TEST_F(EventoRE, ThePdfHoldsTheEventsAndIsNamedAfterTheFirstEvent) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is needed";
  LigarNFe();
  danfe.ReportFileEvento = modelo.string();
  danfe.EventoNFe = &eventos;
  danfe.SetPathPDF(dir.string());
  danfe.NumCopias = 2;
  danfe.ImprimirEVENTOPDF(nullptr);

  report::TPdfReport* r = danfe.PreparedReportEvento();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PrintOptions.Copies, 2);
  EXPECT_EQ(Paginas(r->PreparedPages()),
            std::vector<std::string>{"EVENTOS NFe=N EV 1 ONDE SE LE 10 LEIA-SE 12 EV 2 PESO BRUTO 45 KG"})
      << "without invoices PossuiNFe keeps the template's value";
  const fs::path pdf = dir / "1101103515011122233300018155001000000001100000001301-procEventoNFe.pdf";
  EXPECT_EQ(InfoPdf(pdf, "Title"), "Eventos Nota Fiscal Eletrônica");
}

TEST_F(EventoRE, AnInvoiceInTheComponentComesAlongAndTheDanfeTemplateStays) {
  NovaNota(5, 1);
  LigarNFe();
  danfe.ReportFileEvento = modelo.string();
  danfe.EventoNFe = &eventos;
  report::TPdfReport* r = danfe.PreparedReportEvento();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TextoDaPagina(r->PreparedPages().Page(0)).substr(0, 15), "EVENTOS NFe=S E");
  EXPECT_EQ(danfe.dmDanfe().NFe, &nfe.NotasFiscais()[0].NFe());

  // The printer's report still holds the DANFE template afterwards.
  danfe.ImprimirDANFE(nullptr);
  EXPECT_EQ(Paginas(relatorio.PreparedPages()), std::vector<std::string>{"NF 000.000.005 Folha 1 P1"});
  danfe.ReportFileEvento.clear();
  EXPECT_EQ(danfe.PreparedReportEvento(), nullptr);
}

}  // namespace
}  // namespace fisc
