#pragma once
// General settings of the NF-e component: emission form, document model and
// layout version, the save folder and the file-saving operation Save.
#include <string>
#include <string_view>

#include "nfe/doc/dfeTipos.h"

namespace fisc {

class TConfiguracoes;

class TGeralConf {
 public:
  // The alert template used when none (or one without any placeholder) is set.
  static constexpr std::string_view kFormatoAlertaPadrao =
      "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

  explicit TGeralConf(TConfiguracoes& owner) : FOwner(owner) {}
  TGeralConf(const TGeralConf&) = delete;
  TGeralConf& operator=(const TGeralConf&) = delete;

  TConfiguracoes& Owner() const { return FOwner; }
  static constexpr std::string_view Name() { return "GeralConf"; }

  // Emission form; FormaEmissaoCodigo is its tpEmis digit (teNormal 1 ..
  // teOffLine 9), which endpoint resolution works on.
  TdfeTipoEmissao FormaEmissao() const { return FFormaEmissao; }
  void SetFormaEmissao(TdfeTipoEmissao value);
  int FormaEmissaoCodigo() const { return FFormaEmissaoCodigo; }

  bool Salvar = false;  // save every web-service request and response
  bool AtualizarXMLCancelado = true;

  // Effective save folder, with a trailing "/": the stored folder trimmed,
  // or the executable's folder when none (or only blanks) is stored.
  std::string PathSalvar() const;
  void SetPathSalvar(std::string value) { FPathSalvar = std::move(value); }

  std::string PathSchemas;  // empty: the folder "Schemas" beside the executable
  bool ExibirErroSchema = true;

  // The stored alert template when it holds at least one placeholder
  // (%TAGNIVEL%, %TAG%, %ID%, %MSG%, %DESCRICAO%), else the default.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string value) { FFormatoAlerta = std::move(value); }

  bool RetirarAcentos = true;

  // Document model; ModeloDFCodigo is 55 or 65.
  TdfeModeloDF ModeloDF() const { return FModeloDF; }
  void SetModeloDF(TdfeModeloDF value);
  int ModeloDFCodigo() const { return FModeloDFCodigo; }

  TdfeVersaoDF VersaoDF() const { return FVersaoDF; }
  void SetVersaoDF(TdfeVersaoDF value) { FVersaoDF = value; }

  std::string IdToken;  // consumer-invoice security code id (model 65)
  std::string Token;    // the security code itself
  bool ValidarDigest = false;

  // Writes AXMLFile (UTF-8) into a file named AXMLName. The folder is the
  // folder part of AXMLName when it has one (aPath is then ignored), else
  // aPath (trimmed) when not blank, else PathSalvar(). Lines are rewritten
  // with CR LF after each, the marker "<-><->" is removed, missing folders
  // are created and an existing file is replaced. Returns true; any failure
  // raises EFiscNFeException "Erro ao salvar ." followed by its reason.
  bool Save(std::string_view AXMLName, std::string_view AXMLFile,
            std::string_view aPath = {}) const;

 private:
  TConfiguracoes& FOwner;
  TdfeTipoEmissao FFormaEmissao = teNormal;
  int FFormaEmissaoCodigo = 1;
  std::string FPathSalvar;
  std::string FFormatoAlerta{kFormatoAlertaPadrao};
  TdfeModeloDF FModeloDF = moNFe;
  int FModeloDFCodigo = 55;
  TdfeVersaoDF FVersaoDF = ve200;
};

}  // namespace fisc
