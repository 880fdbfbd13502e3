#include "nfe/ws/enderecos/IniSimples.h"

namespace fisc::enderecos {

namespace {

std::string_view SemBrancos(std::string_view s) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && branco(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

LeituraIni LerIni(std::string_view texto) {
  LeituraIni r;
  if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
  std::string secao;
  bool emSecao = false;
  int numero = 0;
  while (!texto.empty()) {
    const std::size_t fim = texto.find('\n');
    const std::string_view linha = SemBrancos(texto.substr(0, fim));
    texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
    ++numero;
    if (linha.empty() || linha.front() == ';' || linha.front() == '#') continue;
    if (linha.front() == '[') {
      if (linha.back() != ']') {
        r.linhaDoErro = numero;
        r.erro = "falta o ']' da seção";
        return r;
      }
      secao = std::string(SemBrancos(linha.substr(1, linha.size() - 2)));
      emSecao = true;
      r.itens.push_back({numero, secao, {}, {}});
      continue;
    }
    const std::size_t igual = linha.find('=');
    if (igual == std::string_view::npos || SemBrancos(linha.substr(0, igual)).empty()) {
      r.linhaDoErro = numero;
      r.erro = "esperava [seção] ou chave=valor";
      return r;
    }
    if (!emSecao) {
      r.linhaDoErro = numero;
      r.erro = "chave antes de qualquer seção";
      return r;
    }
    r.itens.push_back({numero, secao, std::string(SemBrancos(linha.substr(0, igual))),
                       std::string(SemBrancos(linha.substr(igual + 1)))});
  }
  return r;
}

}  // namespace fisc::enderecos
