// fiscnfe datasets ARQUIVO [--resumido]: loads an invoice file the way the
// printer does, fills the DANFE data sets of every invoice in it with the
// default printing settings (detailed DANFE, as the print call sets it) and
// prints them as JSON: per data set its fields (name, type, length) and its
// rows, each value as a template reads it - texts and numbers as they are,
// dates as dd/mm/yyyy (hh:nn:ss), byte blocks in Base64, unset fields null.
// Exit status: 0 done, 1 file or fill error, 2 usage error.
#include <nlohmann/json.hpp>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "nfe/danfe/DANFEFormatos.h"
#include "nfe/danfe/FiscNFeDANFEClass.h"
#include "nfe/danfe/FiscNFeDANFEREDM.h"
#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "tools/fiscnfe/Commands.h"

namespace fisc::tools {
namespace {

using json = nlohmann::ordered_json;

std::string Base64(const std::string& bytes) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  r.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) r += kAlfabeto[(v >> s) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    r += kAlfabeto[(v >> 18) & 63];
    r += kAlfabeto[(v >> 12) & 63];
    r += i + 1 < bytes.size() ? kAlfabeto[(v >> 6) & 63] : '=';
    r += '=';
  }
  return r;
}

const char* NomeTipo(TTipoCampo t) {
  switch (t) {
    case ftString: return "texto";
    case ftFloat: return "real";
    case ftInteger: return "inteiro";
    case ftDate: return "data";
    case ftDateTime: return "dataHora";
    case ftBlob: return "bytes";
  }
  return "?";
}

json Valor(const report::FieldValue& v) {
  switch (v.Kind) {
    case report::fkNull: return nullptr;
    case report::fkText: return v.Text;
    case report::fkInteger: return v.Integer;
    case report::fkFloat: return v.Number;
    case report::fkDate: return DANFE::DataBR(v.Number);
    case report::fkDateTime: return DANFE::DataHoraBR(v.Number);
    case report::fkTime: return DANFE::HoraBR(v.Number);
    case report::fkBytes: return Base64(v.Text);
  }
  return nullptr;
}

json Tabela(const TMemTable& t) {
  json campos = json::array();
  for (const TDefCampo& c : t.Campos()) {
    json campo = {{"nome", c.Nome}, {"tipo", NomeTipo(c.Tipo)}};
    if (c.Tipo == ftString) campo["tamanho"] = c.Tamanho;
    campos.push_back(std::move(campo));
  }
  json registros = json::array();
  for (int i = 0; i < t.RecordCount(); ++i) {
    json r = json::object();
    for (const TDefCampo& c : t.Campos()) r[c.Nome] = Valor(t.Valor(i, c.Nome));
    registros.push_back(std::move(r));
  }
  return {{"campos", std::move(campos)}, {"registros", std::move(registros)}};
}

}  // namespace

int CmdDatasets(const Args& args, std::ostream& out, std::ostream& err) {
  bool detalhado = true;
  std::vector<std::string> arquivos;
  for (const std::string& a : args) {
    if (a == "--resumido") {
      detalhado = false;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      err << "fiscnfe datasets: opção desconhecida: " << a << "\n";
      return 2;
    } else {
      arquivos.push_back(a);
    }
  }
  if (arquivos.size() != 1) {
    err << "uso: fiscnfe datasets ARQUIVO [--resumido]\n";
    return 2;
  }
  const std::string& arquivo = arquivos[0];

  TFiscNFe nfe;
  TFiscNFeDANFEClass danfe;
  danfe.SetFiscNFe(&nfe);
  danfe.Detalhado = detalhado;
  TdmFiscNFeRE dm(danfe);

  json notas = json::array();
  try {
    nfe.NotasFiscais().LoadFromFile(arquivo);
    const TNotasFiscais& lista = nfe.NotasFiscais();
    for (int i = 0; i < lista.Count(); ++i) {
      dm.NFe = &lista[i].NFe();
      dm.CarregaDadosNFe();
      json dataSets = json::object();
      for (const TMemTable& t : dm.Tabelas()) dataSets[t.Name()] = Tabela(t);
      notas.push_back({{"chave", lista[i].NFe().infNFe.ID}, {"dataSets", std::move(dataSets)}});
    }
  } catch (const std::exception& e) {
    // File errors name the path already; reader and fill errors do not.
    const std::string msg = e.what();
    err << "fiscnfe datasets: ";
    if (msg.find(arquivo) == std::string::npos) err << arquivo << ": ";
    err << msg << "\n";
    return 1;
  }

  json j = {{"arquivo", arquivo}, {"notas", std::move(notas)}};
  // Texts are UTF-8 already; replace rather than fail on a damaged byte.
  out << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace fisc::tools
