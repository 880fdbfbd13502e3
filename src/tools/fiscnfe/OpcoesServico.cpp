#include "tools/fiscnfe/OpcoesServico.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "nfe/fiscal/FiscDFeUtil.h"
#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeConfiguracoes.h"

namespace fisc::tools {

OpcoesServico OpcoesServico::Ler(const Args& args, const std::vector<std::string>& conhecidas) {
  OpcoesServico o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.starts_with("--")) {
      o.posicionais.push_back(a);
      continue;
    }
    if (std::find(conhecidas.begin(), conhecidas.end(), a) == conhecidas.end()) {
      o.erro = "opção desconhecida: " + a;
      return o;
    }
    if (o.valores.count(a) != 0) {
      o.erro = "opção repetida: " + a;
      return o;
    }
    if (i + 1 >= args.size()) {
      o.erro = "falta o valor de " + a;
      return o;
    }
    o.valores[a] = args[++i];
  }
  return o;
}

std::optional<std::string> OpcoesServico::Valor(const std::string& nome) const {
  const auto it = valores.find(nome);
  if (it == valores.end()) return std::nullopt;
  return it->second;
}

void ConfigurarComponente(TFiscNFe& nfe, const OpcoesServico& o) {
  TConfiguracoes& cfg = nfe.Configuracoes();
  const std::optional<std::string> serie = o.Valor("--serie");
  if (!serie || serie->empty()) throw std::invalid_argument("falta --serie (número de série do certificado)");
  cfg.Certificados().SetNumeroSerie(*serie);

  if (const auto uf = o.Valor("--uf")) {
    std::string sigla = *uf;
    if (!sigla.empty() && SoDigitos(sigla)) sigla = UFDoCodigo(std::stoi(sigla.substr(0, 3)));
    for (char& c : sigla) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (CodigoDaUF(sigla) == 0) throw std::invalid_argument("UF inválida: " + *uf);
    cfg.WebServices().SetUF(sigla);
  }

  const std::string ambiente = o.Valor("--ambiente").value_or("1");
  if (ambiente != "1" && ambiente != "2")
    throw std::invalid_argument("--ambiente deve ser 1 (produção) ou 2 (homologação)");
  cfg.WebServices().SetAmbiente(ambiente == "1" ? taProducao : taHomologacao);

  // Only the two families whose services are in force are offered: the
  // value goes into the request, so nothing else may pass.
  const std::string versao = o.Valor("--versao").value_or("4.00");
  if (versao == "4.00") cfg.Geral().SetVersaoDF(ve400);
  else if (versao == "3.10") cfg.Geral().SetVersaoDF(ve310);
  else throw std::invalid_argument("--versao deve ser 3.10 ou 4.00");

  const std::string pasta = o.Valor("--pasta").value_or(std::filesystem::current_path().string());
  cfg.Geral().SetPathSalvar(pasta);
}

}  // namespace fisc::tools
