// fiscnfe dist ARQUIVO: reads a DF-e distribution answer (the SOAP answer
// or the bare retDistDFeInt) and prints it as JSON with every docZip
// document decoded, for people who debug downloads.
// Exit status: 0 read, 1 not an answer or a document that does not decode
// (what was read before is still printed, with the error), 2 usage error.
#include <exception>
#include <ostream>
#include <string>

#include "nfe/msg/dfeRetDistDFeInt.h"
#include "tools/fiscnfe/Commands.h"
#include "tools/fiscnfe/MensagensJson.h"

namespace fisc::tools {

int CmdDist(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "uso: fiscnfe dist ARQUIVO\n";
    return 2;
  }
  TRetDistDFeInt ret;
  std::string erro;
  try {
    if (!ret.LerXMLFromFile(args[0])) {
      err << "fiscnfe dist: " << args[0] << ": nenhum elemento retDistDFeInt no arquivo\n";
      return 1;
    }
  } catch (const std::exception& e) {
    erro = e.what();
    // Nothing read at all (the file itself failed): no JSON to show.
    if (ret.XML.empty()) {
      err << "fiscnfe dist: " << e.what() << "\n";
      return 1;
    }
  }
  nlohmann::ordered_json j = {{"arquivo", args[0]}};
  j.update(RetDistDFeIntParaJson(ret));
  if (!erro.empty()) j["erro"] = erro;
  out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  if (!erro.empty()) {
    err << "fiscnfe dist: " << args[0] << ": " << erro << "\n";
    return 1;
  }
  return 0;
}

}  // namespace fisc::tools
