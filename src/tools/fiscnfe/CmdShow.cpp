// fiscnfe show ARQUIVO: loads an invoice file the way the printer does and
// prints every invoice's model as JSON, so a user can see exactly what the
// library read from it.
#include <exception>
#include <ostream>
#include <string>

#include "nfe/ws/FiscNFe.h"
#include "nfe/ws/FiscNFeNotasFiscais.h"
#include "tools/fiscnfe/Commands.h"
#include "tools/fiscnfe/NFeJson.h"

namespace fisc::tools {

int CmdShow(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "uso: fiscnfe show ARQUIVO\n";
    return 2;
  }
  TFiscNFe nfe;
  try {
    nfe.NotasFiscais().LoadFromFile(args[0]);
  } catch (const std::exception& e) {
    // File errors name the path already; reader errors do not.
    const std::string msg = e.what();
    err << "fiscnfe show: ";
    if (msg.find(args[0]) == std::string::npos) err << args[0] << ": ";
    err << msg << "\n";
    return 1;
  }

  nlohmann::ordered_json notas = nlohmann::ordered_json::array();
  const TNotasFiscais& lista = nfe.NotasFiscais();
  for (int i = 0; i < lista.Count(); ++i) notas.push_back(NFeParaJson(lista[i].NFe()));
  nlohmann::ordered_json j = {{"arquivo", args[0]}, {"notas", std::move(notas)}};
  // Texts are UTF-8 already; replace rather than fail on a damaged byte.
  out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace fisc::tools
