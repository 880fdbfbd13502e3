#include "platform/host/Relogio.h"

namespace fisc {

namespace {

class TRelogioSistema final : public IRelogio {
 public:
  TDateTime Agora() const override { return Now(); }
};

}  // namespace

const IRelogio& RelogioDoSistema() {
  static const TRelogioSistema relogio;
  return relogio;
}

}  // namespace fisc
