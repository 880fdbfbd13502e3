#pragma once
// Additional information (infAdic), export (exporta) and purchase (compra).
#include <string>

#include "nfe/doc/TOwnedCollection.h"
#include "nfe/doc/dfeTipos.h"

namespace fisc {

// A free-form observation for the taxpayer (obsCont).
class TobsContCollectionItem {
 public:
  std::string xCampo;  // attribute of obsCont
  std::string xTexto;
};
using TobsContCollection = TOwnedCollection<TobsContCollectionItem>;

// A free-form observation for the tax office (obsFisco).
class TobsFiscoCollectionItem {
 public:
  std::string xCampo;  // attribute of obsFisco
  std::string xTexto;
};
using TobsFiscoCollection = TOwnedCollection<TobsFiscoCollectionItem>;

// A referenced legal or administrative process (procRef).
class TprocRefCollectionItem {
 public:
  std::string nProc;
  TdfeIndicadorProcesso indProc = ipSEFAZ;
};
using TprocRefCollection = TOwnedCollection<TprocRefCollectionItem>;

class TInfAdic {
 public:
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
};

class TExporta {
 public:
  std::string UFembarq;  // UFEmbarq
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
};

class TCompra {
 public:
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
};

}  // namespace fisc
