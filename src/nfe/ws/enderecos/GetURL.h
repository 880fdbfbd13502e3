#pragma once
// Endpoint resolution: the one place that maps a request's context to the
// address of the web service it goes to.
#include <string>

#include "nfe/doc/dfeTipos.h"

namespace fisc {
class TConfiguracoes;
namespace enderecos {
class EnderecosSobrepostos;
}
}  // namespace fisc

namespace fisc::NotaUtil {

// The address of service ALayOut. AAmbiente 1 selects production, any other
// value homologation. By emission-form code: 3 looks in SCAN, 6 in SVC-AN,
// 7 in SVC-RS; 1, 2, 4, 5 and 9 look in the national table (AN) and then in
// the authorizer of state AUF (IBGE code) for the model and layout version,
// whose entry, when it has one, replaces the national one; 8 and any other
// code have no table. Raises EFiscNFeException "URL não disponível para o
// estado solicitado." when no address results.
//
// This form also applies the override file named by FISC_ENDERECOS, when
// set (see EnderecosSobrepostos).
std::string GetURL(int AUF, int AAmbiente, int FormaEmissao, TLayOut ALayOut,
                   TdfeModeloDF AModeloDF, TdfeVersaoDF AVersaoDF);

// The same with the given overrides; nullptr: the compiled tables only. An
// override stands for the compiled entry of its table, so it also adds a
// service that the table lacks.
std::string GetURL(int AUF, int AAmbiente, int FormaEmissao, TLayOut ALayOut,
                   TdfeModeloDF AModeloDF, TdfeVersaoDF AVersaoDF,
                   const enderecos::EnderecosSobrepostos* sobrepostos);

// As a web-service call asks: the state, environment, emission form, model
// and version of the configuration, and the override file named by
// WebServices.ArquivoEnderecos or, when that is empty, by FISC_ENDERECOS.
std::string GetURL(const TConfiguracoes& cfg, TLayOut ALayOut);

}  // namespace fisc::NotaUtil
