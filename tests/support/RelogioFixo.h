#pragma once
// A clock that says what the test sets, for code that reads "now".
//
//   TRelogioFixo relogio(EncodeDate(2024, 1, 31));
//   cfg.SetRelogio(relogio);
//   relogio.Ajustar(EncodeDate(2024, 2, 1));
#include "platform/host/Relogio.h"

namespace fisc::teste {

class TRelogioFixo final : public IRelogio {
 public:
  explicit TRelogioFixo(TDateTime agora = 0) : agora_(agora) {}
  TDateTime Agora() const override { return agora_; }
  void Ajustar(TDateTime agora) { agora_ = agora; }

 private:
  TDateTime agora_;
};

}  // namespace fisc::teste
