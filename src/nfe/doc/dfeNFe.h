#pragma once
// TNFe: one NF-e in memory, as read from its XML (the content of infNFe,
// the signature values and the authorization protocol).
//
// Every group is a member object and every repeated group an owned
// collection, so a new TNFe has the whole tree present and empty, and no
// part of it is ever absent: code that reads the model never checks for
// null. The model validates nothing and computes no totals.
#include "nfe/doc/TOwnedCollection.h"
#include "nfe/doc/dfeNFeCana.h"
#include "nfe/doc/dfeNFeCobr.h"
#include "nfe/doc/dfeNFeDet.h"
#include "nfe/doc/dfeNFeEmit.h"
#include "nfe/doc/dfeNFeIde.h"
#include "nfe/doc/dfeNFeInfAdic.h"
#include "nfe/doc/dfeNFeSignature.h"
#include "nfe/doc/dfeNFeTotal.h"
#include "nfe/doc/dfeNFeTransp.h"
#include "nfe/doc/dfeProcNFe.h"

namespace fisc {

class TNFe {
 public:
  TNFe() = default;
  TNFe(TNFe&&) noexcept = default;
  TNFe& operator=(TNFe&&) noexcept = default;
  TNFe(const TNFe&) = delete;
  TNFe& operator=(const TNFe&) = delete;

  TInfNFe infNFe;
  TIde Ide;            // ide
  TEmit Emit;          // emit
  TAvulsa Avulsa;      // avulsa
  TDest Dest;          // dest
  TRetirada Retirada;  // retirada
  TEntrega Entrega;    // entrega
  TautXMLCollection autXML;
  TDetCollection Det;  // det
  TTotal Total;        // total
  TTransp Transp;      // transp
  TCobr Cobr;          // cobr
  TpagCollection pag;
  TInfAdic InfAdic;  // infAdic
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TSignature signature;
  TProcNFe procNFe;  // protNFe of a processed invoice
};

}  // namespace fisc
