#pragma once
// Two text helpers of the web-service calls.
#include <string>
#include <string_view>

namespace fisc {

// Turns a result document that the server escaped inside the SOAP body back
// into XML: "&amp;" first (so "&amp;lt;" ends as "<"), then "&lt;", "&gt;",
// "&quot;", "&#39;", the named Portuguese letters ("&ccedil;" -> "ç", as
// UTF-8) and "&apos;". The body is UTF-8 and stays so; the replacement
// letters are written in UTF-8 too, so nothing is decoded twice.
std::string DecodeXmlText(std::string_view texto);

// The content of the first element named nome (letter case ignored), or of
// "ns2:" + nome when that is not found; "" when neither is there.
std::string ExtractElementText(std::string_view texto, std::string_view nome);

}  // namespace fisc
