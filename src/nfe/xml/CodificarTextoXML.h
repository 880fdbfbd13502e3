#pragma once
// Field text as the XML writer puts it between the tags of an element.
//
// Text is UTF-8. The conversion has two halves, kept apart because the writer
// checks field lengths on the first one (what a reader of the document will
// see) and writes the second:
//   NormalizarTextoXML - accents and non-ASCII (RetirarAcentos), blank runs
//                        (RetirarEspacos), blanks and controls at both ends;
//   EscaparTextoXML    - & < > " ' as entities.
// CodificarTextoXML is both, in that order.
#include <string>
#include <string_view>

namespace fisc {

// With RetirarAcentos every Unicode character is looked at (not every byte):
// the accented Portuguese letters (à â ê ô û ã õ á é í ó ú ç ü î ä ë ï ö è ì ò
// ù and their capitals) become their plain letter; any other character below
// U+0020 or above U+007E becomes ONE blank, and so does each byte of a
// malformed UTF-8 sequence. The result is then plain ASCII.
// With RetirarEspacos runs of blanks become one blank. Characters up to and
// including the blank are trimmed from both ends in any case.
std::string NormalizarTextoXML(std::string_view texto, bool RetirarEspacos, bool RetirarAcentos);

// Appends the text to `saida` with "&" as "&amp;", "<" as "&lt;", ">" as
// "&gt;", '"' as "&quot;" and "'" as "&#39;". Everything else is copied.
void EscaparTextoXML(std::string& saida, std::string_view texto);

// EscaparTextoXML(NormalizarTextoXML(texto, ...)), as a new string.
// "São Paulo & Cia" gives "Sao Paulo &amp; Cia" with both options on.
std::string CodificarTextoXML(std::string_view texto, bool RetirarEspacos, bool RetirarAcentos);

}  // namespace fisc
