#pragma once
// Decoding of the character references that XML text fields carry.
#include <string>
#include <string_view>

namespace fisc {

// Replaces the five entities of XML ("&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;") and character references, decimal and hexadecimal ("&#233;",
// "&#xE9;": one code point, written as UTF-8; a reference that ends the text
// may lack its ";") by their characters, in one pass from left to right: a
// character produced by the decoding never starts a new reference, so
// "&amp;lt;" gives "&lt;". Unknown entities and references whose text up to
// the ";" is not a number stay as written. The result is trimmed of blanks and
// control characters at both ends.
std::string DecodificarTextoXML(std::string_view texto);

}  // namespace fisc
