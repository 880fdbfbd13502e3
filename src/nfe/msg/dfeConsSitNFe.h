#pragma once
// TConsSitNFe: the request consSitNFe of the authorizers' protocol
// consultation service - "what is the situation of the invoice with this
// access key?".
//
//   TConsSitNFe pedido;
//   pedido.Versao = "3.10";
//   pedido.tpAmb = taProducao;
//   pedido.chNFe = chave;
//   pedido.GerarXML();                 // false: see Gerador->ListaDeAlertas
//
// One object serves one request.
#include <memory>
#include <string>

#include "nfe/doc/dfeTipos.h"

namespace fisc {

class TGerador;

class TConsSitNFe {
 public:
  TConsSitNFe();
  ~TConsSitNFe();
  TConsSitNFe(const TConsSitNFe&) = delete;
  TConsSitNFe& operator=(const TConsSitNFe&) = delete;

  std::unique_ptr<TGerador> Gerador;  // always present; holds the result

  TdfeTipoAmbiente tpAmb = taProducao;
  std::string chNFe;   // the 44-digit access key
  std::string Versao;  // versao attribute (the consultation layout's)

  // Builds consSitNFe (tpAmb, xServ "CONSULTAR", chNFe) in
  // Gerador->ArquivoFormatoXML; true when no alert was recorded (a key that
  // is not 44 digits is an alert, and is written as given).
  bool GerarXML();

  // The key's digits + "-ped-sit.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace fisc
