// The states (UF) with their IBGE codes and the UTC offset of a state at a
// given moment.
#include <array>
#include <initializer_list>

#include "nfe/fiscal/FiscDFeUtil.h"

namespace fisc {
namespace {

struct UF {
  const char* sigla;
  int codigo;
};

// The order is the published one; lookups are linear over 27 entries.
constexpr std::array<UF, 27> kUFs = {{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

// Codes of the national environment, answered as DF.
bool CodigoNacional(int codigo) { return codigo == 90 || codigo == 91; }

bool In(std::string_view uf, std::initializer_list<std::string_view> list) {
  for (auto s : list)
    if (s == uf) return true;
  return false;
}

// First Sunday of the month plus 14 days.
TDateTime TerceiroDomingo(int ano, int mes) {
  const TDateTime primeiro = EncodeDate(ano, mes, 1);
  const int dow = DayOfWeek(primeiro);  // 1 = Sunday
  return primeiro + (8 - dow) % 7 + 14;
}

TDateTime PrimeiroDomingo(int ano, int mes) {
  const TDateTime primeiro = EncodeDate(ano, mes, 1);
  return primeiro + (8 - DayOfWeek(primeiro)) % 7;
}

// The last daylight-saving season began in November 2018 (moved from the
// third Sunday of October that year) and ended in February 2019; the decree
// of April 2019 abolished the season from then on.
constexpr int kUltimaTemporada = 2018;

// Season that began in `ano`: from 00:00 of its first day to 00:00 of its
// last day, both inclusive. false when no season began that year.
bool Temporada(int ano, TDateTime& inicio, TDateTime& fim) {
  if (ano > kUltimaTemporada) return false;
  inicio = ano == kUltimaTemporada ? PrimeiroDomingo(ano, 11) : TerceiroDomingo(ano, 10);
  fim = TerceiroDomingo(ano + 1, 2);
  // Carnival Sunday is two days before Carnival Tuesday, 47 days before
  // Easter: the season then runs one more week.
  if (fim == DataPascoa(ano + 1) - 49) fim += 7;
  return true;
}

bool HorarioDeVerao(TDateTime momento) {
  // Out-of-range values (broken input) have no season.
  if (!(momento > 0 && momento < 2958466.0)) return false;
  const DateFields d = DecodeDate(momento);
  const int ano = d.month >= 10 ? d.year : d.year - 1;
  TDateTime inicio, fim;
  if (!Temporada(ano, inicio, fim)) return false;
  return momento >= inicio && momento <= fim;
}

}  // namespace

std::string UFDoCodigo(int codigo) {
  if (CodigoNacional(codigo)) return "DF";
  for (const auto& uf : kUFs)
    if (uf.codigo == codigo) return uf.sigla;
  return {};
}

int CodigoDaUF(std::string_view uf) {
  for (const auto& u : kUFs)
    if (uf == u.sigla) return u.codigo;
  return 0;
}

bool CodigoUFValido(int codigo) { return CodigoNacional(codigo) || !UFDoCodigo(codigo).empty(); }

bool UFValida(std::string_view uf) { return uf == "EX" || CodigoDaUF(uf) != 0; }

TDateTime DataPascoa(int ano) {
  const int d = (19 * (ano % 19) + 24) % 30;
  const int e = (2 * (ano % 4) + 4 * (ano % 7) + 6 * d + 5) % 7;
  return d + e < 10 ? EncodeDate(ano, 3, 22 + d + e) : EncodeDate(ano, 4, d + e - 9);
}

std::string FusoHorarioUF(std::string_view uf, TDateTime momento) {
  if (uf.empty() || uf == "90" || uf == "91") uf = "DF";
  const bool verao = In(uf, {"MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"}) &&
                     HorarioDeVerao(momento);
  if (uf == "AC") return "-05:00";
  if (In(uf, {"AM", "RR", "RO", "MT", "MS"})) return verao ? "-03:00" : "-04:00";
  if (In(uf, {"AP", "PA", "MA", "PI", "TO", "GO", "CE", "RN", "PB", "PE", "AL", "SE", "BA", "MG",
              "ES", "RJ", "SP", "PR", "SC", "RS", "DF"}))
    return verao ? "-02:00" : "-03:00";
  return {};
}

}  // namespace fisc
