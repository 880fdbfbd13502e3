#pragma once
// A small authorised invoice and a DANFE component with its data module,
// shared by the data-set tests. Each test changes only what it is about.
#include <string>
#include <string_view>

#include "nfe/danfe/FiscNFeDANFEClass.h"
#include "nfe/danfe/FiscNFeDANFEREDM.h"
#include "nfe/doc/dfeNFe.h"

namespace fisc::teste {

inline Currency Cur(double v) { return Currency::FromDouble(v); }

// NF-e 3.10, model 55, production, normal emission, authorised; issued in
// São Paulo to a company in Campinas; one taxed item of 2 x 50,00.
inline void NotaBase(TNFe& n) {
  n.infNFe.ID = "35150111222333000181550010000000011000000013";
  n.infNFe.SetVersao(3.10);
  n.Ide.cUF = 35;
  n.Ide.cNF = 123;
  n.Ide.natOp = "VENDA";
  n.Ide.modelo = 55;
  n.Ide.serie = 1;
  n.Ide.nNF = 1;
  n.Ide.dEmi = EncodeDateTime(2015, 1, 20, 15, 35, 0);
  n.Ide.tpNF = tnSaida;
  n.Ide.tpImp = tiRetrato;
  n.Ide.tpEmis = teNormal;
  n.Ide.tpAmb = taProducao;
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "EMITENTE LTDA";
  n.Emit.EnderEmit.xLgr = "RUA A";
  n.Emit.EnderEmit.nro = "10";
  n.Emit.EnderEmit.xBairro = "CENTRO";
  n.Emit.EnderEmit.xMun = "São Paulo";
  n.Emit.EnderEmit.UF = "SP";
  n.Emit.EnderEmit.CEP = 1001000;
  n.Emit.CRT = crtRegimeNormal;
  n.Dest.CNPJCPF = "44555666000172";
  n.Dest.xNome = "CLIENTE SA";
  n.Dest.EnderDest.xLgr = "AV B";
  n.Dest.EnderDest.nro = "20";
  n.Dest.EnderDest.xBairro = "CAMBUI";
  n.Dest.EnderDest.xMun = "Campinas";
  n.Dest.EnderDest.UF = "SP";
  auto& det = n.Det.Add();
  det.Prod.cProd = "P1";
  det.Prod.xProd = "PARAFUSO";
  det.Prod.uCom = "UN";
  det.Prod.qCom = Cur(2);
  det.Prod.vUnCom = 50;
  det.Prod.uTrib = "CX";
  det.Prod.qTrib = Cur(1);
  det.Prod.vUnTrib = 100;
  det.Prod.vProd = Cur(100);
  det.Imposto.ICMS.CST = cst00;
  det.Imposto.ICMS.vBC = Cur(100);
  det.Imposto.ICMS.pICMS = Cur(18);
  det.Imposto.ICMS.vICMS = Cur(18);
  n.Total.ICMSTot.vProd = Cur(100);
  n.Total.ICMSTot.vNF = Cur(100);
  n.Total.ICMSTot.vICMS = Cur(18);
  n.procNFe.nProt = "135150000000001";
  n.procNFe.cStat = 100;
  n.procNFe.dhRecbto = EncodeDateTime(2026, 12, 14, 10, 11, 12);
}

// The DANFE component, its data module and the invoice it fills from.
struct Danfe {
  TFiscNFeDANFEClass danfe;
  TdmFiscNFeRE dm{danfe};
  TNFe nfe;

  Danfe() {
    NotaBase(nfe);
    danfe.Detalhado = true;
    dm.NFe = &nfe;
  }

  // Fills every data set and reads one text field.
  std::string Texto(std::string_view tabela, std::string_view campo, int linha = 0) {
    dm.CarregaDadosNFe();
    return dm.Tabela(tabela).AsString(linha, campo);
  }
  // Fills every data set and reads one field as it stands.
  report::FieldValue Valor(std::string_view tabela, std::string_view campo, int linha = 0) {
    dm.CarregaDadosNFe();
    return dm.Tabela(tabela).Valor(linha, campo);
  }
};

}  // namespace fisc::teste
