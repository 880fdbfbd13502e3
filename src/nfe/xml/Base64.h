#pragma once
// Base64 decoding as the documents of a DF-e distribution answer need it:
// the standard alphabet (A-Z, a-z, 0-9, "+", "/"), and every other
// character skipped - the "=" padding, blanks and the line breaks the
// service or a proxy may put into long texts. Decoding never fails: a final
// group of two or three characters yields one or two bytes, a lone final
// character yields nothing.
#include <string>
#include <string_view>

namespace fisc {

// Appends the decoded bytes of texto to saida.
void DecodificarBase64(std::string_view texto, std::string& saida);

// The decoded bytes of texto.
std::string DecodificarBase64(std::string_view texto);

}  // namespace fisc
