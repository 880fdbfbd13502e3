#pragma once
// How Calvix shows its messages: message boxes where a user sees a
// screen, standard error otherwise (batch runs, servers, tests).
#include <iosfwd>
#include <string>

#include "printer/CalvixEntry.h"

namespace fisc::printer {

class TAvisosCalvix : public IAvisosCalvix {
 public:
  // `saida` receives the messages when there is no display; borrowed.
  explicit TAvisosCalvix(std::ostream& saida);

  // An information box with a single OK button.
  void Informacao(const std::string& texto) override;
  // An error box.
  void Erro(const std::string& texto) override;

 private:
  std::ostream& FSaida;
};

}  // namespace fisc::printer
