#pragma once
// The one way of writing tags that the text-scanning reader (TLeitor) and
// the document readers on it search for. XML lets an issuer write the same
// document many ways: line breaks, tabs or runs of blanks inside a tag,
// blanks around an attribute's "=", a namespace prefix on element names,
// comments and CDATA sections inside a field. A plain substring search for
// "<det nItem=" misses all of them; this pass writes them one way first:
//
//   <nfe:det\n\tnItem = '1' >   ->  <det nItem='1'>
//   </nfe:det >                 ->  </det>
//   <xProd>A<!-- x -->B</xProd> ->  <xProd>AB</xProd>
//   <![CDATA[a<b & c]]>         ->  a&lt;b &amp; c
//
// Attribute names, their order and quotes, processing instructions, the
// document type and all text outside tags stay as written. It is one scan
// over the text, like the reader's own. From a tag that is not well formed
// (a truncated file) on, the text is kept as it stands: the readers then
// meet it as they would have.
#include <optional>
#include <string>
#include <string_view>

namespace fisc {

// The text with its tags in the reader's form; nullopt when it already is
// (the common case: no copy).
std::optional<std::string> FormaCanonicaXML(std::string_view texto);

}  // namespace fisc
