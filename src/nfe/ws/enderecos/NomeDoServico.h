#pragma once
// Services by name: the layout's name without its "Lay" prefix
// ("NfeConsulta", "DistDFeInt", "NFeEvento"), as the override file and
// "fiscnfe url --servico" write them.
#include <optional>
#include <string_view>

#include "nfe/doc/dfeTipos.h"

namespace fisc::enderecos {

std::string_view NomeDoServico(TLayOut layout);  // "" outside the enumeration
// Without regard to ASCII letter case.
std::optional<TLayOut> ServicoDoNome(std::string_view nome);

}  // namespace fisc::enderecos
