// The code tables checked against the published NF-e schemas (XSD), read with
// pugixml as an independent referee: every code that a schema allows for a
// field must be read as a known value (ok) and written back as the same text.
// A typo in a table ("1" for "01"), a missing row or a misplaced value shows
// here without restating the tables.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/doc/dfeConversao.h"

namespace fisc {
namespace {

const std::filesystem::path kSchemas =
    std::filesystem::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "schemas";

// A set of schema files searched together (a layout and its basic types).
class Esquema {
 public:
  bool Carrega(const std::vector<std::string>& arquivos) {
    for (const std::string& a : arquivos) {
      docs_.emplace_back();
      if (!docs_.back().load_file((kSchemas / a).c_str())) return false;
    }
    return true;
  }

  // Enumerated codes of the field at `caminho`: names of nested elements or
  // complex types separated by '/', each searched among the descendants of
  // the previous one; "@Tipo" names a top-level simple type. Codes come from
  // the field's own restriction or from the simple type it names.
  std::vector<std::string> Enumeracoes(std::string_view caminho) const {
    std::vector<std::string> codigos;
    if (caminho.starts_with('@')) {
      AcrescentaDoTipo(caminho.substr(1), codigos);
      return codigos;
    }
    std::vector<pugi::xml_node> atuais;
    for (const pugi::xml_document& d : docs_) atuais.push_back(d.document_element());
    while (!caminho.empty()) {
      const std::size_t barra = caminho.find('/');
      const std::string passo(caminho.substr(0, barra));
      caminho = barra == std::string_view::npos ? std::string_view{} : caminho.substr(barra + 1);
      std::vector<pugi::xml_node> proximos;
      for (const pugi::xml_node& n : atuais)
        for (pugi::xpath_node d : n.select_nodes((".//xs:element[@name='" + passo +
                                               "'] | .//xs:complexType[@name='" + passo + "']")
                                                  .c_str()))
          proximos.push_back(d.node());
      atuais = std::move(proximos);
    }
    for (const pugi::xml_node& campo : atuais) {
      const std::size_t antes = codigos.size();
      for (pugi::xpath_node e : campo.select_nodes("xs:simpleType/xs:restriction/xs:enumeration"))
        Acrescenta(e.node().attribute("value").value(), codigos);
      if (codigos.size() == antes && campo.attribute("type"))
        AcrescentaDoTipo(campo.attribute("type").value(), codigos);
    }
    return codigos;
  }

 private:
  static void Acrescenta(const std::string& c, std::vector<std::string>& codigos) {
    for (const std::string& x : codigos)
      if (x == c) return;
    codigos.push_back(c);
  }

  void AcrescentaDoTipo(std::string_view tipo, std::vector<std::string>& codigos) const {
    for (const pugi::xml_document& d : docs_)
      for (pugi::xml_node t : d.document_element().children("xs:simpleType"))
        if (tipo == t.attribute("name").value())
          for (pugi::xpath_node e : t.select_nodes("xs:restriction/xs:enumeration"))
            Acrescenta(e.node().attribute("value").value(), codigos);
  }

  std::vector<pugi::xml_document> docs_;
};

// The code is known, and (for two-way tables) it writes back unchanged.
template <class E>
bool LeEReescreve(std::string_view codigo) {
  bool ok = false;
  const E valor = DeCodigo<E>(codigo, ok);
  if constexpr (ComParaCodigo<E>)
    return ok && ParaCodigo(valor) == codigo;
  else
    return ok;
}

struct Campo {
  const char* caminho;
  bool (*confere)(std::string_view);
  const char* ignorado;  // a code of the schema the table does not carry
  const char* porque;
};

// Fields common to layouts 2.00 and 3.10.
// clang-format off
const Campo kComuns[] = {
  {"ide/indPag",        &LeEReescreve<TdfeIndicadorPagamento>,    nullptr, nullptr},
  {"ide/tpNF",          &LeEReescreve<TdfeTipoNFe>,               nullptr, nullptr},
  {"ide/tpImp",         &LeEReescreve<TdfeTipoImpressao>,         nullptr, nullptr},
  {"ide/tpEmis",        &LeEReescreve<TdfeTipoEmissao>,           nullptr, nullptr},
  {"ide/tpAmb",         &LeEReescreve<TdfeTipoAmbiente>,          nullptr, nullptr},
  {"ide/finNFe",        &LeEReescreve<TdfeFinalidadeNFe>,         nullptr, nullptr},
  {"ide/procEmi",       &LeEReescreve<TdfeProcessoEmissao>,       nullptr, nullptr},
  {"@TMod",             &LeEReescreve<TdfeModeloDF>,              nullptr, nullptr},
  {"veicProd/tpOp",     &LeEReescreve<TdfeTipoOperacao>,          nullptr, nullptr},
  {"veicProd/condVeic", &LeEReescreve<TdfeCondicaoVeiculo>,       nullptr, nullptr},
  {"arma/tpArma",       &LeEReescreve<TdfeTipoArma>,              nullptr, nullptr},
  {"@Torig",            &LeEReescreve<TdfeOrigemMercadoria>,      nullptr, nullptr},
  {"ICMS/CST",          &LeEReescreve<TdfeCSTIcms>,               nullptr, nullptr},
  {"ICMS/CSOSN",        &LeEReescreve<TdfeCSOSNIcms>,             nullptr, nullptr},
  {"ICMS/modBC",        &LeEReescreve<TdfeDeterminacaoBaseIcms>,  nullptr, nullptr},
  {"ICMS/modBCST",      &LeEReescreve<TdfeDeterminacaoBaseIcmsST>, nullptr, nullptr},
  {"PIS/CST",           &LeEReescreve<TdfeCstPis>,                nullptr, nullptr},
  {"COFINS/CST",        &LeEReescreve<TdfeCstCofins>,             nullptr, nullptr},
  {"transp/modFrete",   &LeEReescreve<TdfeModalidadeFrete>,       nullptr, nullptr},
  {"procRef/indProc",   &LeEReescreve<TdfeIndicadorProcesso>,     nullptr, nullptr},
  {"emit/CRT",          &LeEReescreve<TdfeCRT>,                   nullptr, nullptr},
  {"prod/indTot",       &LeEReescreve<TdfeIndicadorTotal>,        nullptr, nullptr},
  {"refECF/mod",        &LeEReescreve<TdfeECFModRef>,             nullptr, nullptr},
};

const Campo kSo200[] = {
  {"ICMS/motDesICMS",   &LeEReescreve<TdfeMotivoDesoneracaoICMS>, nullptr, nullptr},
  {"IPI/CST",           &LeEReescreve<TdfeCstIpi>,                nullptr, nullptr},
  {"ISSQN/cSitTrib",    &LeEReescreve<TdfeISSQNcSitTrib>,         nullptr, nullptr},
};

const Campo kSo310[] = {
  {"ICMS/motDesICMS",   &LeEReescreve<TdfeMotivoDesoneracaoICMS>, "16",
   "2016 Olympics relief, added to the 3.10 schema after the table was fixed"},
  {"TIpi/CST",          &LeEReescreve<TdfeCstIpi>,                nullptr, nullptr},
  {"ide/idDest",        &LeEReescreve<TdfeDestinoOperacao>,       nullptr, nullptr},
  {"ide/indFinal",      &LeEReescreve<TdfeConsumidorFinal>,       nullptr, nullptr},
  {"ide/indPres",       &LeEReescreve<TdfePresencaComprador>,     nullptr, nullptr},
  {"pag/tPag",          &LeEReescreve<TdfeFormaPagamento>,        nullptr, nullptr},
  {"card/tBand",        &LeEReescreve<TdfeBandeiraCartao>,        nullptr, nullptr},
  {"ISSQNtot/cRegTrib", &LeEReescreve<TdfeRegTribISSQN>,          nullptr, nullptr},
  {"dest/indIEDest",    &LeEReescreve<TdfeindIEDest>,             nullptr, nullptr},
  {"DI/tpViaTransp",    &LeEReescreve<TdfeTipoViaTransp>,         nullptr, nullptr},
  {"DI/tpIntermedio",   &LeEReescreve<TdfeTipoIntermedio>,        nullptr, nullptr},
  {"ISSQN/indISS",      &LeEReescreve<TdfeindISS>,                nullptr, nullptr},
  {"ISSQN/indIncentivo", &LeEReescreve<TdfeindIncentivo>,         nullptr, nullptr},
};

// Layout 4.00 moved indPag into the payment group and left tPag and tBand
// open patterns (their codes are checked below); the other fields are those
// of 3.10 with the codes 4.00 added (freight 3/4, indPres 5, CRT 4, ...).
const Campo kSo400[] = {
  {"detPag/indPag",     &LeEReescreve<TdfeIndicadorPagamento>,    nullptr, nullptr},
  {"ICMS/motDesICMS",   &LeEReescreve<TdfeMotivoDesoneracaoICMS>, nullptr, nullptr},
  {"TIpi/CST",          &LeEReescreve<TdfeCstIpi>,                nullptr, nullptr},
  {"ide/idDest",        &LeEReescreve<TdfeDestinoOperacao>,       nullptr, nullptr},
  {"ide/indFinal",      &LeEReescreve<TdfeConsumidorFinal>,       nullptr, nullptr},
  {"ide/indPres",       &LeEReescreve<TdfePresencaComprador>,     nullptr, nullptr},
  {"ISSQNtot/cRegTrib", &LeEReescreve<TdfeRegTribISSQN>,          nullptr, nullptr},
  {"dest/indIEDest",    &LeEReescreve<TdfeindIEDest>,             nullptr, nullptr},
  {"DI/tpViaTransp",    &LeEReescreve<TdfeTipoViaTransp>,         nullptr, nullptr},
  {"DI/tpIntermedio",   &LeEReescreve<TdfeTipoIntermedio>,        nullptr, nullptr},
  {"ISSQN/indISS",      &LeEReescreve<TdfeindISS>,                nullptr, nullptr},
  {"ISSQN/indIncentivo", &LeEReescreve<TdfeindIncentivo>,         nullptr, nullptr},
};

const Campo kEvento[] = {
  {"tpEvento",          &LeEReescreve<TdfeTpEvento>,              nullptr, nullptr},
};

const Campo kResumo[] = {
  {"cSitNFe",           &LeEReescreve<TdfeSituacaoNFe>,           nullptr, nullptr},
};
// clang-format on

void ConfereCampos(const std::vector<std::string>& arquivos, std::span<const Campo> campos) {
  Esquema esquema;
  if (!esquema.Carrega(arquivos)) GTEST_SKIP() << "esquemas de referência ausentes: " << arquivos[0];
  for (const Campo& c : campos) {
    SCOPED_TRACE(arquivos[0] + " " + c.caminho);
    const std::vector<std::string> codigos = esquema.Enumeracoes(c.caminho);
    // An empty list means a wrong path, not a passing field.
    ASSERT_FALSE(codigos.empty());
    for (const std::string& codigo : codigos) {
      if (c.ignorado != nullptr && codigo == c.ignorado) continue;
      EXPECT_TRUE(c.confere(codigo)) << "código \"" << codigo << "\"";
    }
  }
}

TEST(dfeConversaoLeiaute, Leiaute200) {
  const std::vector<std::string> arquivos = {"nfe_v2.00/leiauteNFe_v2.00.xsd",
                                             "nfe_v2.00/tiposBasico_v1.03.xsd"};
  ConfereCampos(arquivos, kComuns);
  ConfereCampos(arquivos, kSo200);
}

TEST(dfeConversaoLeiaute, Leiaute310) {
  const std::vector<std::string> arquivos = {"nfe_v3.10_PL_008i2/leiauteNFe_v3.10.xsd",
                                             "nfe_v3.10_PL_008i2/tiposBasico_v3.10.xsd"};
  ConfereCampos(arquivos, kComuns);
  ConfereCampos(arquivos, kSo310);
}

TEST(dfeConversaoLeiaute, Leiaute400) {
  const std::vector<std::string> arquivos = {"nfe_v4.00/leiauteNFe_v4.00.xsd",
                                             "nfe_v4.00/tiposBasico_v4.00.xsd"};
  std::vector<Campo> comuns;
  for (const Campo& c : kComuns)
    if (std::string_view(c.caminho) != "ide/indPag") comuns.push_back(c);
  ConfereCampos(arquivos, comuns);
  ConfereCampos(arquivos, kSo400);
}

// tPag and tBand are two-digit patterns in the 4.00 schema; their codes are
// those of the payment-means tables of the technical notes.
TEST(dfeConversaoLeiaute, MeiosDePagamentoEBandeirasDe400) {
  for (std::string_view c : {"01", "02", "03", "04", "05", "10", "11", "12", "13", "15", "16", "17",
                             "18", "19", "20", "21", "22", "23", "24", "90", "91", "99"})
    EXPECT_TRUE(LeEReescreve<TdfeFormaPagamento>(c)) << "tPag " << c;
  for (int b = 1; b <= 27; ++b) {
    const std::string c = (b < 10 ? "0" : "") + std::to_string(b);
    EXPECT_TRUE(LeEReescreve<TdfeBandeiraCartao>(c)) << "tBand " << c;
  }
  EXPECT_TRUE(LeEReescreve<TdfeBandeiraCartao>("99"));
}

TEST(dfeConversaoLeiaute, EventosEResumos) {
  ConfereCampos({"evento_cce_v1.00/leiauteCCe_v1.00.xsd"}, kEvento);
  ConfereCampos({"evento_cancelamento_v1.00/leiauteEventoCancNFe_v1.00.xsd"}, kEvento);
  ConfereCampos({"evento_manifestacao_v1.00/leiauteConfRecebto_v1.00.xsd"}, kEvento);
  ConfereCampos({"distdfe_v1.01/resNFe_v1.01.xsd"}, kResumo);
}

// The schema attribute of every document in a real distribution answer names
// a known document kind.
TEST(dfeConversaoLeiaute, SchemasDeUmaRespostaDeDistribuicao) {
  pugi::xml_document doc;
  const std::filesystem::path arquivo =
      kSchemas.parent_path() / "distdfe" / "retDistDFeInt_138_50docs.xml";
  if (!doc.load_file(arquivo.c_str())) GTEST_SKIP() << "resposta de referência ausente";
  int vistos = 0;
  for (pugi::xpath_node n : doc.select_nodes("//*[local-name()='docZip']")) {
    const std::string schema = n.node().attribute("schema").value();
    bool ok = false;
    const TdfeTipoSchema tipo = DeCodigo<TdfeTipoSchema>(schema, ok);
    EXPECT_TRUE(ok) << schema;
    // The kind must match the document name, not just be "found".
    const bool ehResumo = schema.starts_with("resNFe");
    const bool ehResEvento = schema.starts_with("resEvento");
    const bool ehProc = schema.starts_with("procNFe");
    EXPECT_EQ(tipo == tsresNFe, ehResumo) << schema;
    EXPECT_EQ(tipo == tsresEvento, ehResEvento) << schema;
    EXPECT_EQ(tipo == tsprocNFe, ehProc) << schema;
    ++vistos;
  }
  EXPECT_GT(vistos, 0);
}

}  // namespace
}  // namespace fisc
