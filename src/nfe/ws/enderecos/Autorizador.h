#pragma once
// Which authorizer table serves a state.
#include <optional>

#include "nfe/doc/dfeTipos.h"
#include "nfe/ws/enderecos/TabelaEnderecos.h"

namespace fisc::enderecos {

// The table that answers for state AUF (IBGE code), model and service under
// the layout family; nullopt for a code that is not one of the 27 states.
//
// Layouts 2.00 and 3.x: most small states share SVRS; PA, MA and PI use SVAN
// for NF-e and SVRS for NFC-e; BA has its own NF-e table and SVRS for NFC-e;
// ES is served by SVRS but answers the NF-e registry consultation itself.
// Layout 4.00 follows the published state -> authorizer list.
std::optional<Tabela> TabelaDoAutorizador(int AUF, TdfeModeloDF modelo, Familia familia,
                                          TLayOut layout);

}  // namespace fisc::enderecos
