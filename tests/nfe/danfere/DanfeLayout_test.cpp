// The embedded DANFE template rendered to PDF and read back with poppler:
// every caption and value where the layout tables put it (within 0.5 mm),
// with the text and number format the layout asks for.
#include <gtest/gtest.h>

#include "DanfeRender.h"

namespace fisc::danfere::teste {
namespace {

using report::testing::HaveTool;

constexpr double kTol = 0.5;  // mm

// Band tops on page 1 of the invoice below (8 items, 7 instalments: two
// rows of duplicates make the duplicates band 4.5 + 2 x 10 mm high).
constexpr double kTopoCanhoto = kMargemSup;                                  // 7
constexpr double kTopoCabecalho = kTopoCanhoto + kAlturaCanhoto;             // 28
constexpr double kTopoDestinatario = kTopoCabecalho + kAlturaCabecalho;      // 74
constexpr double kTopoDuplicatas = kTopoDestinatario + kAlturaDestinatario;  // 99.5
constexpr double kTopoImposto = kTopoDuplicatas + 24.5;                      // 124
constexpr double kTopoProdutos = kTopoImposto + kAlturaImposto;              // 167
constexpr double kTopoItens = kTopoProdutos + kAlturaTituloProdutos;         // 177

enum Alinhamento { Esq, Centro, Dir };

// A cell: framed box with its caption at the top left (0.5 mm in) and its
// value below; positions as in the layout tables, relative to the band.
struct Celula {
  const char* Legenda;
  const char* Valor;  // as printed, words joined by one blank
  double L, T, W;
  Alinhamento Alinha = Esq;
  double TopoValor = 2.5;
};

class DanfeLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("pdftotext")) return;
    TNFe nfe;
    NotaCompleta(nfe, 8, 7);
    r_ = new DanfeRenderizado(Renderizar(nfe, "layout"));
  }
  static void TearDownTestSuite() {
    delete r_;
    r_ = nullptr;
  }
  void SetUp() override {
    if (!r_) GTEST_SKIP() << "poppler-utils is needed";
    ASSERT_EQ(r_->Paginas.size(), 1u);
  }
  const PdfPage& Pagina() const { return r_->Paginas[0]; }

  // Checks the caption and the value of each cell of a band that starts at
  // `topo` mm from the top of the page.
  void ConfereCelulas(double topo, std::initializer_list<Celula> celulas) const {
    for (const Celula& c : celulas) {
      SCOPED_TRACE(std::string(c.Legenda) + " / " + c.Valor);
      const double x0 = kMargemEsq + c.L, x1 = x0 + c.W, y = topo + c.T;
      auto legenda = Linha(Pagina(), y + 0.5, x0, x1);
      ASSERT_FALSE(legenda.empty());
      EXPECT_EQ(Juntar(legenda), c.Legenda);
      EXPECT_NEAR(legenda.front()->XMin, x0 + 0.5, kTol);

      auto valor = Linha(Pagina(), y + c.TopoValor, x0, x1);
      EXPECT_EQ(Juntar(valor), c.Valor);
      if (valor.empty()) continue;
      switch (c.Alinha) {
        case Esq: EXPECT_NEAR(valor.front()->XMin, x0 + 1.3, kTol); break;
        case Dir: EXPECT_NEAR(valor.back()->XMax, x1 - 1.0, kTol); break;
        case Centro: EXPECT_NEAR((valor.front()->XMin + valor.back()->XMax) / 2, (x0 + x1) / 2, kTol); break;
      }
    }
  }

  // A section title: Arial 7 pt bold at the left edge of the body.
  void ConfereTitulo(const char* titulo, double y) const {
    SCOPED_TRACE(titulo);
    auto palavras = Linha(Pagina(), y + 0.25, kMargemEsq, kMargemEsq + 114);
    ASSERT_FALSE(palavras.empty());
    EXPECT_EQ(Juntar(palavras), titulo);
    EXPECT_NEAR(palavras.front()->XMin, kMargemEsq, kTol);
  }

  static DanfeRenderizado* r_;
};

DanfeRenderizado* DanfeLayoutTest::r_ = nullptr;

TEST_F(DanfeLayoutTest, CelulasDoCabecalho) {
  ConfereCelulas(kTopoCabecalho, {
      {"NATUREZA DA OPERAÇÃO", "VENDA", 0, 32, 118},
      // The protocol cell takes its caption from the data and centres its
      // bold value higher up.
      {"PROTOCOLO DE AUTORIZAÇÃO DE USO", "135150000000001 14/12/2026 10:11:12", 118, 32, 82, Centro, 2.5},
      {"INSCRIÇÃO ESTADUAL", "111222333444", 0, 39, 67},
      {"INSCRIÇÃO ESTADUAL DO SUBSTITUTO TRIBUTÁRIO", "", 67, 39, 67},
      {"CNPJ", "11.222.333/0001-81", 134, 39, 66},
  });
}

TEST_F(DanfeLayoutTest, CelulasDoDestinatario) {
  ConfereTitulo("DESTINATÁRIO / REMETENTE", kTopoDestinatario + 1.0);
  ConfereCelulas(kTopoDestinatario, {
      {"NOME / RAZÃO SOCIAL", "CLIENTE SA", 0, 4.5, 124},
      {"CNPJ / CPF", "44.555.666/0001-72", 124, 4.5, 43},
      {"DATA DA EMISSÃO", "20/01/2015", 167, 4.5, 33, Centro},
      {"ENDEREÇO", "AV B, 20 SALA 5", 0, 11.5, 102},  // two blanks before the complement
      {"BAIRRO / DISTRITO", "CAMBUI", 102, 11.5, 45},
      {"CEP", "13010-100", 147, 11.5, 20},
      {"DATA DA SAÍDA", "21/01/2015", 167, 11.5, 33, Centro},
      {"MUNICÍPIO", "CAMPINAS", 0, 18.5, 94},
      {"UF", "SP", 94, 18.5, 8, Centro},
      {"TELEFONE / FAX", "(19)3222-1111", 102, 18.5, 30},
      {"INSCRIÇÃO ESTADUAL", "244555666777", 132, 18.5, 35},
      {"HORA DA SAÍDA", "08:30:00", 167, 18.5, 33, Centro},
  });
}

TEST_F(DanfeLayoutTest, CelulasDoImpostoETransporte) {
  ConfereTitulo("CÁLCULO DO IMPOSTO", kTopoImposto + 0.7);
  ConfereTitulo("TRANSPORTADOR / VOLUMES TRANSPORTADOS", kTopoImposto + 18.5);
  ConfereCelulas(kTopoImposto, {
      // Money: thousands separators, two decimals, right-aligned.
      {"BASE DE CÁLCULO DO ICMS", "800,00", 0, 4, 38, Dir},
      {"VALOR DO ICMS", "144,00", 38, 4, 38, Dir},
      {"BASE DE CÁLCULO DO ICMS ST", "0,00", 76, 4, 38, Dir},  // 5 pt captions: the long form is wider than the cell
      {"VALOR DO ICMS SUBSTITUIÇÃO", "0,00", 114, 4, 38, Dir},
      {"VALOR TOTAL DOS PRODUTOS", "800,00", 152, 4, 48, Dir, 2.2},
      {"VALOR DO FRETE", "12,50", 0, 11, 30.4, Dir},
      {"VALOR DO SEGURO", "0,00", 30.4, 11, 30.4, Dir},
      {"DESCONTO", "0,00", 60.8, 11, 30.4, Dir},
      {"OUTRAS DESPESAS ACESSÓRIAS", "0,00", 91.2, 11, 30.4, Dir},
      {"VALOR DO IPI", "0,00", 121.6, 11, 30.4, Dir},
      {"VALOR TOTAL DA NOTA", "812,50", 152, 11, 48, Dir, 2.2},
      {"NOME / RAZÃO SOCIAL", "TRANSPORTES RAPIDOS LTDA", 0, 22, 96},
      {"FRETE POR CONTA", "1-DEST/REM", 96, 22, 24},
      {"CÓDIGO ANTT", "12345678", 120, 22, 22},
      {"PLACA DO VEÍCULO", "ABC1D23", 142, 22, 18},
      {"UF", "SP", 160, 22, 8.3, Centro},
      {"CNPJ / CPF", "55.666.777/0001-88", 168.3, 22, 31.7},
      {"ENDEREÇO", "RODOVIA SP 330 KM 90", 0, 29, 96},
      {"MUNICÍPIO", "JUNDIAI", 96, 29, 64},
      {"UF", "SP", 160, 29, 8.3, Centro},
      {"INSCRIÇÃO ESTADUAL", "355666777888", 168.3, 29, 31.7},
      // Both volume groups: quantities and weights summed (weights with
      // three decimals), each distinct text once.
      {"QUANTIDADE", "4", 0, 36, 13.7, Dir},
      {"ESPÉCIE", "CAIXA / PALETE", 13.7, 36, 35.7},
      {"MARCA", "ACME", 49.3, 36, 37.7},
      {"NUMERAÇÃO", "1/3", 87, 36, 49.7},
      {"PESO BRUTO", "345,125", 136.7, 36, 31.7, Dir},
      {"PESO LÍQUIDO", "322,500", 168.3, 36, 31.7, Dir},
  });
}

TEST_F(DanfeLayoutTest, CelulasDoRodapeDaPrimeiraPagina) {
  ConfereTitulo("CÁLCULO DO ISSQN", kTopoRodapeColuna + 1.0);
  ConfereTitulo("DADOS ADICIONAIS", kTopoRodapeColuna + 12.0);
  ConfereCelulas(kTopoRodapeColuna, {
      {"INSCRIÇÃO MUNICIPAL", "98765", 0, 4.5, 57.5},
      {"VALOR TOTAL DOS SERVIÇOS", "0,00", 57.5, 4.5, 47.5, Dir},
      {"BASE DE CÁLCULO DO ISSQN", "0,00", 105, 4.5, 47.5, Dir},
      {"VALOR TOTAL DO ISSQN", "0,00", 152.5, 4.5, 47.5, Dir},
  });
  // The two 36 mm boxes: notes from 2.5 mm below the caption's top, one
  // line per ";" of the invoice's text.
  auto obs = NaCaixa(Pagina(), kMargemEsq, kTopoRodapeColuna + 18, 137, 33);
  EXPECT_EQ(Juntar(obs), "PEDIDO 4521 ENTREGAR NO PORTAO 2");
  ASSERT_FALSE(obs.empty());
  EXPECT_NEAR(obs.front()->YMin, kTopoRodapeColuna + 18, kTol);
  EXPECT_GT(obs.back()->YMin, obs.front()->YMax);  // second line below the first
  auto fisco = Linha(Pagina(), kTopoRodapeColuna + 15.5 + 0.5, kMargemEsq + 137, kMargemEsq + 200);
  EXPECT_EQ(Juntar(fisco), "RESERVADO AO FISCO");
  auto comp = Linha(Pagina(), kTopoRodapeColuna + 15.5 + 0.5, kMargemEsq, kMargemEsq + 137);
  EXPECT_EQ(Juntar(comp), "INFORMAÇÕES COMPLEMENTARES");

  auto data = Linha(Pagina(), kTopoRodape, kMargemEsq, kMargemEsq + 95);
  EXPECT_EQ(Juntar(data), "DATA E HORA DA IMPRESSÃO: 15/03/2023 12:00:00");
}

TEST_F(DanfeLayoutTest, CanhotoDeRecebimento) {
  const double y = kTopoCanhoto;
  // Three unwrapped lines in the 170 x 10 box; the total without thousands
  // separators.
  auto texto = NaCaixa(Pagina(), kMargemEsq, y, 170, 10);
  EXPECT_EQ(Juntar(texto),
            "Recebemos de EMITENTE LTDA os produtos e/ou serviços constantes da Nota Fiscal Eletrônica "
            "indicada ao lado. Destinatário: CLIENTE SA - AV B, 20 - CAMBUI - CAMPINAS - SP. "
            "Emissão: 20/01/2015 Valor Total: R$ 812,50");
  EXPECT_EQ(Juntar(Linha(Pagina(), y + 10 + 0.5, kMargemEsq, kMargemEsq + 38)), "DATA DO RECEBIMENTO");
  EXPECT_EQ(Juntar(Linha(Pagina(), y + 10 + 0.5, kMargemEsq + 38, kMargemEsq + 170)),
            "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR");
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 170, y, 30, 18)), "NF-e Nº 000.000.001 Série 001");
  auto nfe = Pagina().First("NF-e");
  ASSERT_NE(nfe, nullptr);
  EXPECT_NEAR((nfe->XMin + nfe->XMax) / 2, kMargemEsq + 185, kTol);
  auto numero = Linha(Pagina(), y + 6.7 + 0.25, kMargemEsq + 170, kMargemEsq + 200);
  EXPECT_EQ(Juntar(numero), "Nº 000.000.001");
}

TEST_F(DanfeLayoutTest, IdentificacaoDoDocumento) {
  const double y = kTopoCabecalho;
  auto danfe = Linha(Pagina(), y + 0.5, kMargemEsq + 93, kMargemEsq + 118);
  ASSERT_EQ(Juntar(danfe), "DANFE");
  EXPECT_NEAR((danfe[0]->XMin + danfe[0]->XMax) / 2, kMargemEsq + 93 + 12.5, kTol);
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 93, y + 5.5, 25, 5)), "Documento Auxiliar da Nota Fiscal Eletrônica");
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 95.2, y + 12.3, 13, 5)), "0 - ENTRADA 1 - SAÍDA");
  auto tipo = NaCaixa(Pagina(), kMargemEsq + 110.3, y + 12.3, 5, 5);
  ASSERT_EQ(Juntar(tipo), "1");
  EXPECT_NEAR((tipo[0]->XMin + tipo[0]->XMax) / 2, kMargemEsq + 112.8, kTol);
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 93, y + 18.7, 25, 13)), "Nº 000.000.001 Série 001 Folha 1/1");

  EXPECT_EQ(Juntar(Linha(Pagina(), y + 16 + 0.5, kMargemEsq + 118, kMargemEsq + 200)), "CHAVE DE ACESSO");
  auto chave = NaCaixa(Pagina(), kMargemEsq + 118, y + 18.7, 82, 5);
  ASSERT_EQ(Juntar(chave), "3515 0111 2223 3300 0181 5500 1000 0000 0110 0000 0013");
  EXPECT_NEAR((chave.front()->XMin + chave.back()->XMax) / 2, kMargemEsq + 159, kTol);
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 118, y + 24, 82, 8)),
            "Consulta de autenticidade no portal da NF-e www.nfe.fazenda.gov.br/portal ou no site da SEFAZ "
            "Autenticadora");
}

TEST_F(DanfeLayoutTest, EmitenteSemLogoOcupaACaixaToda) {
  const double y = kTopoCabecalho;
  // Without a logo the name and the address move to the box's left edge
  // and centre across all of its 92 mm.
  auto nome = NaCaixa(Pagina(), kMargemEsq, y + 2.2, 92, 10);
  ASSERT_EQ(Juntar(nome), "EMITENTE LTDA");
  EXPECT_NEAR((nome.front()->XMin + nome.back()->XMax) / 2, kMargemEsq + 46, kTol);
  auto endereco = NaCaixa(Pagina(), kMargemEsq, y + 12.6, 92, 16.5);
  EXPECT_EQ(Juntar(endereco), "RUA A, 10 - CENTRO - SAO PAULO - SP Fone: (11)3333-4444 - CEP: 01001-000");
}

TEST(DanfeEmitente, EnderecoImpressoTemOComplemento) {
  if (!report::testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  TNFe nfe;
  NotaCompleta(nfe, 1, 0);
  nfe.Emit.EnderEmit.xCpl = "GALPAO 3";
  auto r = Renderizar(nfe, "emitente_complemento", [](TFiscNFeDANFEClass& d) { d.Site = "www.emitente.com.br"; });
  ASSERT_EQ(r.Paginas.size(), 1u);
  // The block of the data set, printed as it is: complement after the
  // number, the site on a line of its own.
  auto endereco = NaCaixa(r.Paginas[0], kMargemEsq, kMargemSup + kAlturaCanhoto + 12.6, 92, 16.5);
  EXPECT_EQ(Juntar(endereco),
            "RUA A, 10, GALPAO 3 - CENTRO - SAO PAULO - SP Fone: (11)3333-4444 - CEP: 01001-000 "
            "www.emitente.com.br");
}

TEST_F(DanfeLayoutTest, DuplicatasEmCincoColunas) {
  ConfereTitulo("DUPLICATAS", kTopoDuplicatas);
  // Instalment k sits in column (k-1) % 5 of row (k-1) / 5, each slot 40 mm.
  const char* venc[] = {"20/02/2015", "20/03/2015", "20/04/2015", "20/05/2015", "20/06/2015", "20/07/2015",
                        "20/08/2015"};
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const double x = kMargemEsq + 0.2 + 40.0 * ((k - 1) % 5);
    const double y = kTopoDuplicatas + 4.5 + 10.0 * ((k - 1) / 5);
    auto legendas = NaCaixa(Pagina(), x, y, 14, 10);
    ASSERT_EQ(Juntar(legendas), "Número Vencimento Valor R$");
    EXPECT_NEAR(legendas.front()->XMin, x + 0.8, kTol);
    auto valores = NaCaixa(Pagina(), x + 15, y, 25, 10);
    ASSERT_EQ(valores.size(), 3u);
    EXPECT_EQ(valores[0]->Text, "00" + std::to_string(k));
    EXPECT_EQ(valores[1]->Text, venc[k - 1]);
    EXPECT_EQ(valores[2]->Text, "1." + std::to_string(234 + k) + ",50");  // money format
    for (const PdfWord* v : valores) EXPECT_NEAR(v->XMax, x + 40 - 0.8, kTol);
    // Captions and values on the same three lines.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(valores[i]->YMin, legendas[i == 2 ? 2 : i]->YMin, kTol);
  }
}

// Product columns: caption, left, width, value of the first item, alignment.
struct Coluna {
  const char* Legenda;
  double L, W;
  const char* Valor;
  Alinhamento Alinha;
};

constexpr Coluna kColunas[] = {
    {"CÓDIGO PRODUTO", 0, 16, "P1", Centro},
    {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 16, 59, "PRODUTO 1", Esq},
    {"NCM/SH", 75, 10, "73181500", Centro},
    {"CST", 85, 7, "000", Centro},  // origin followed by the CST
    {"CFOP", 92, 6.5, "5102", Centro},
    {"UNID.", 98.5, 6, "UN", Centro},
    {"QUANTIDADE", 104.5, 11.5, "2,00", Dir},
    {"VALOR UNITÁRIO", 116, 12, "50,00", Dir},
    {"VALOR DESCONTO", 128, 12, "0,00", Dir},
    {"VALOR TOTAL", 140, 12, "100,00", Dir},
    {"BASE DE CÁLC. ICMS", 152, 12, "100,00", Dir},
    {"VALOR ICMS", 164, 12, "18,00", Dir},
    {"VALOR IPI", 176, 12, "0,00", Dir},
    {"ICMS", 188, 6, "18,00", Dir},
    {"IPI", 194, 6, "0,00", Dir},
};

TEST_F(DanfeLayoutTest, GradeDeProdutos) {
  ConfereTitulo("DADOS DOS PRODUTOS / SERVIÇOS", kTopoProdutos + 0.5);
  const double topoLegendas = kTopoProdutos + 4.0;
  EXPECT_EQ(Juntar(NaCaixa(Pagina(), kMargemEsq + 188, topoLegendas, 12, 3)), "ALÍQUOTA %");
  for (const Coluna& c : kColunas) {
    SCOPED_TRACE(c.Legenda);
    const double x0 = kMargemEsq + c.L, x1 = x0 + c.W;
    // The two rate columns share "ALÍQUOTA %" and have 3 mm captions below it.
    const bool aliquota = c.L >= 188;
    const double top = aliquota ? topoLegendas + 3 : topoLegendas, h = aliquota ? 3 : 6;
    auto legenda = NaCaixa(Pagina(), x0, top, c.W, h);
    ASSERT_EQ(Juntar(legenda), c.Legenda);
    // Centred both ways in the framed caption box.
    EXPECT_NEAR((legenda.front()->YMin + legenda.back()->YMax) / 2, top + h / 2, kTol);
    for (const PdfWord* w : legenda) {  // each caption line centred
      std::vector<const PdfWord*> linha;
      for (const PdfWord* o : legenda)
        if (std::abs(o->YMin - w->YMin) < 0.3) linha.push_back(o);
      EXPECT_NEAR((linha.front()->XMin + linha.back()->XMax) / 2, (x0 + x1) / 2, kTol) << w->Text;
    }

    auto valor = Linha(Pagina(), kTopoItens + 0.3, x0, x1);
    ASSERT_EQ(Juntar(valor), c.Valor);
    switch (c.Alinha) {
      case Esq: EXPECT_NEAR(valor.front()->XMin, x0 + 0.4, kTol); break;
      case Dir: EXPECT_NEAR(valor.back()->XMax, x1 - 0.4, kTol); break;
      case Centro: EXPECT_NEAR((valor.front()->XMin + valor.back()->XMax) / 2, (x0 + x1) / 2, kTol); break;
    }
  }
  // Eight items, one 3 mm row each.
  for (int i = 1; i <= 8; ++i) {
    auto codigo = Linha(Pagina(), kTopoItens + 3.0 * (i - 1) + 0.3, kMargemEsq, kMargemEsq + 16);
    EXPECT_EQ(Juntar(codigo), "P" + std::to_string(i));
  }
}

}  // namespace
}  // namespace fisc::danfere::teste
