#pragma once
// A small reader of plain INI text, enough for the endpoint override file:
// "[section]" lines, "key=value" lines, comments starting with ';' or '#'
// and blank lines; CR LF or LF line ends; a UTF-8 byte-order mark at the
// start is skipped. Names and values are trimmed of blanks. Line numbers are
// kept so the caller can point at the line of a value it refuses.
#include <string>
#include <string_view>
#include <vector>

namespace fisc::enderecos {

struct ItemIni {
  int linha = 0;       // from 1
  std::string secao;   // the section's name, without brackets
  std::string chave;   // empty on the line that opens the section
  std::string valor;
};

struct LeituraIni {
  std::vector<ItemIni> itens;  // in file order
  int linhaDoErro = 0;         // 0: the whole text was read
  std::string erro;            // what is wrong with that line
};

// Stops at the first line that is none of the kinds above, or a key before
// any section.
LeituraIni LerIni(std::string_view texto);

}  // namespace fisc::enderecos
