#pragma once
// Options shared by the commands that call the authority's services
// (baixar, situacao): "--nome valor" pairs plus positional arguments, and
// the component configured from them.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/fiscnfe/Commands.h"

namespace fisc {
class TFiscNFe;
}

namespace fisc::tools {

struct OpcoesServico {
  std::map<std::string, std::string> valores;
  std::vector<std::string> posicionais;
  std::string erro;  // not empty: a usage error

  // Options not in `conhecidas` (each taking one value) are usage errors.
  static OpcoesServico Ler(const Args& args, const std::vector<std::string>& conhecidas);

  std::optional<std::string> Valor(const std::string& nome) const;
};

// Applies --serie, --uf (abbreviation or IBGE code), --ambiente (1|2,
// default 1), --pasta (default the current folder) and --versao
// (3.10|4.00, default 4.00). Raises std::invalid_argument with a
// Portuguese message for a bad value.
void ConfigurarComponente(TFiscNFe& nfe, const OpcoesServico& o);

}  // namespace fisc::tools
