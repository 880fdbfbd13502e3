// The tags of a document rewritten into the one form the readers search
// for; everything else, and every text that is not well formed, kept.
#include "nfe/xml/FormaCanonicaXML.h"

#include <gtest/gtest.h>

#include <string>

namespace fisc {
namespace {

TEST(FormaCanonicaXML, TagsTakeTheReadersFormAndTheRestStays) {
  struct Caso {
    const char* texto;
    const char* esperado;  // nullptr: already in the form, no copy
  } const casos[] = {
      {"<det nItem=\"1\"><xProd>A</xProd></det>", nullptr},
      {"<?xml version=\"1.0\"?><!DOCTYPE x><a b='c'/>", nullptr},
      {"<det\r\n\tnItem = \"1\" >x</det >", "<det nItem=\"1\">x</det>"},
      {"<nfe:det nItem='1' x:y=\"z\"></nfe:det>", "<det nItem='1' x:y=\"z\"></det>"},
      {"<a>1<!-- nota -->2</a>", "<a>12</a>"},
      {"<a><![CDATA[x<y & z>]]></a>", "<a>x&lt;y &amp; z&gt;</a>"},
      {"<a  />\n<b\n/>", "<a/>\n<b/>"},
      {"<a v=\"1>2\" >t</a>", "<a v=\"1>2\">t</a>"},
      // Not well formed from some tag on: the rest stays as written.
      {"<a >x</a ><b c=\"1", "<a>x</a><b c=\"1"},
      {"<a >1 < 2</a >", "<a>1 < 2</a >"},
      {"<a><!-- sem fim", nullptr},
      {"<a>x</a ><![CDATA[sem fim", "<a>x</a><![CDATA[sem fim"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::optional<std::string> r = FormaCanonicaXML(c.texto);
    if (c.esperado == nullptr) {
      EXPECT_FALSE(r.has_value()) << *r;
    } else {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, c.esperado);
    }
  }
}

}  // namespace
}  // namespace fisc
