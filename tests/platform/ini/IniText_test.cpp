#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ini/IniError.h"
#include "platform/ini/IniText.h"

namespace fisc::ini {
namespace {

const std::string kConfig =
    "; configuração da firma\r\n"
    "[Pelorin]\r\n"
    "Periodo=M\r\n"
    "  Ultima verificacao =  14/08/2015  \r\n"
    "\r\n"
    "[CERTIFICADO]\r\n"
    "SerieCertificado=\"  0A1B2C \"\r\n";

TEST(TIniText, Leitura) {
  struct Case {
    std::string bytes, section, key;
    std::optional<std::string> esperado;
    const char* why;
  } cases[] = {
      {kConfig, "Pelorin", "Periodo", "M", "plain"},
      {kConfig, "PELORIN", "periodo", "M", "names without regard to case"},
      {kConfig, " Pelorin ", "Ultima verificacao", "14/08/2015", "names and values trimmed"},
      {kConfig, "certificado", "SerieCertificado", "  0A1B2C ", "quotes dropped, inside kept"},
      {kConfig, "Pelorin", "SerieCertificado", std::nullopt, "key of another section"},
      {kConfig, "Outra", "Periodo", std::nullopt, "missing section"},
      {"", "Pelorin", "Periodo", std::nullopt, "empty file"},
      {"Periodo=X\n[Pelorin]\nPeriodo=M", "Pelorin", "Periodo", "M",
       "lines before any section are no section's; last line without break"},
      {"[a]\nk=1\n[A]\nk=2\n", "a", "k", "1", "first of two sections with one name"},
      {"[a]\nk=1\nK=2\n", "a", "k", "1", "first of two keys with one name"},
      {"[a]\n;k=1\n", "a", "k", std::nullopt, "comment is not a key"},
      {"[a]\nk\n", "a", "k", "", "key without '=' reads empty"},
      {"[a]\nk=\n", "a", "k", "", "empty value is a value"},
      {"[a]\nk=x=y\n", "a", "k", "x=y", "first '=' splits"},
      {"[a]\nk='x\"\n", "a", "k", "'x\"", "unmatched quotes kept"},
      {"[a] ; nota\nk=1\n", "a", "k", "1", "text after ']' ignored"},
      {"[\xC7\xC3O]\n\xC9=1\n", "\xE7\xE3o", "\xE9", "1", "Windows-1252 letters fold too"},
      {"[a]\rk=1\r", "a", "k", std::nullopt, "a lone CR is no line break"},
      {"[a]\n\tk\t=\t1\t\n", "a", "k", "1", "tabs are blanks"},
      {"\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "1", "UTF-8 mark before the first section"},
      {"\xEF\xBB\xBF[\xC3\xA9]\nk=1\n", "\xC3\x89", "k", std::nullopt,
       "UTF-8 text folds ASCII letters only"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TIniText(c.bytes).Get(c.section, c.key), c.esperado) << c.why;
  }
}

TEST(TIniText, GravacaoMudaSoUmaLinha) {
  struct Case {
    std::string antes, section, key, value, depois;
    const char* why;
  } cases[] = {
      {kConfig, "pelorin", "PERIODO", "T",
       "; configuração da firma\r\n[Pelorin]\r\nPeriodo=T\r\n"
       "  Ultima verificacao =  14/08/2015  \r\n\r\n[CERTIFICADO]\r\n"
       "SerieCertificado=\"  0A1B2C \"\r\n",
       "key keeps its own spelling"},
      {kConfig, "Pelorin", "Ultima verificacao", "15/08/2015",
       "; configuração da firma\r\n[Pelorin]\r\nPeriodo=M\r\n"
       "  Ultima verificacao =15/08/2015\r\n\r\n[CERTIFICADO]\r\n"
       "SerieCertificado=\"  0A1B2C \"\r\n",
       "blanks before '=' kept"},
      {kConfig, "Pelorin", "Novo", "1",
       "; configuração da firma\r\n[Pelorin]\r\nPeriodo=M\r\n"
       "  Ultima verificacao =  14/08/2015  \r\nNovo=1\r\n\r\n[CERTIFICADO]\r\n"
       "SerieCertificado=\"  0A1B2C \"\r\n",
       "new key after the section's last line, before its blank lines"},
      {"[a]\nx=1\n[b]\ny=2\n", "a", "z", "3", "[a]\nx=1\nz=3\r\n[b]\ny=2\n",
       "LF lines stay LF; the new one is CR LF"},
      {"[a]\nx=1", "a", "z", "3", "[a]\nx=1\r\nz=3\r\n", "last line without break"},
      {"[a]\nx=1", "b", "z", "3", "[a]\nx=1\r\n[b]\r\nz=3\r\n", "new section at the end"},
      {"", "Pelorin", "Periodo", "M", "[Pelorin]\r\nPeriodo=M\r\n", "empty text"},
      {"[a]\nk\r\n", "a", "k", "v", "[a]\nk=v\r\n", "key without '=' gets one"},
      {"[a]\nk=1\nk=2\n", "a", "k", "v", "[a]\nk=v\nk=2\n", "the key that reads is the one changed"},
      {"[a]\nk=1\n", "a", "k", "1", "[a]\nk=1\n", "same value: nothing changes"},
      {"[a]\n", "a", "k", "", "[a]\nk=\r\n", "empty value"},
      {"[a\r", "a", "k", "1", "[a\r\nk=1\r\n", "a last line ending in a lone CR gets its LF (found by fuzzing)"},
  };
  for (const auto& c : cases) {
    TIniText t(c.antes);
    t.Set(c.section, c.key, c.value);
    EXPECT_EQ(t.Bytes(), c.depois) << c.why;
    EXPECT_EQ(t.Get(c.section, c.key), c.value) << c.why << " (read back)";
  }
}

TEST(TIniText, RecusaOQueMudariaOutrasLinhas) {
  struct Case {
    std::string section, key, value;
    const char* why;
  } cases[] = {
      {"a", "k", "1\r\n[b]", "value with a line break would add a section"},
      {"a", "k", "1\nx=2", "value with LF would add a key"},
      {"a", "k=x", "1", "'=' in a key"},
      {"a", ";k", "1", "key read as a comment"},
      {"a", "[k", "1", "key read as a section"},
      {"a]", "k", "1", "']' in a section"},
      {" ", "k", "1", "blank section"},
      {"a", "", "1", "blank key"},
      {"a", "k", std::string("1\0", 2), "NUL"},
  };
  for (const auto& c : cases) {
    TIniText t("[a]\nk=0\n");
    EXPECT_THROW(t.Set(c.section, c.key, c.value), EIniError) << c.why;
    EXPECT_EQ(t.Bytes(), "[a]\nk=0\n") << c.why;
  }
}

}  // namespace
}  // namespace fisc::ini
