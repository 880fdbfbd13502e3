#include "platform/ini/IniFile.h"

#include "nfe/base/Win1252.h"
#include "platform/ini/IniError.h"
#include "platform/ini/IniText.h"
#include "platform/ini/SubstituirArquivo.h"

namespace fisc::ini {
namespace {

TIniText Ler(const std::string& fileName) {
  auto bytes = LerArquivo(fileName);
  return TIniText(bytes ? std::move(*bytes) : std::string());
}

// The text in the file's code page; a character that it cannot hold would be
// written as '?', so it is refused instead.
std::string Para1252(std::string_view utf8, const std::string& fileName) {
  std::string s = Utf8ToWin1252(utf8);
  if (Win1252ToUtf8(s) != utf8)
    throw EIniError("Texto não representável em Windows-1252 para " + fileName + ": " +
                    SanitizeUtf8(utf8));
  return s;
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const auto v = Ler(FFileName).Get(Utf8ToWin1252(section), Utf8ToWin1252(key));
  return v ? Win1252ToUtf8(*v) : std::string(def);
}

bool TIniFile::SectionExists(std::string_view section) const {
  return Ler(FFileName).HasSection(Utf8ToWin1252(section));
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Ler(FFileName).Get(Utf8ToWin1252(section), Utf8ToWin1252(key)).has_value();
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  TIniText t = Ler(FFileName);
  const std::string antes = t.Bytes();
  t.Set(Para1252(section, FFileName), Para1252(key, FFileName), Para1252(value, FFileName));
  if (t.Bytes() != antes) SubstituirArquivo(FFileName, t.Bytes());
}

}  // namespace fisc::ini
