#pragma once
// The text of an INI file, read and edited by the Windows profile rules:
//
//   ; comment
//   [Pelorin]
//   Periodo=M
//   Ultima verificacao = 14/08/2015
//
// * Section and key names match without regard to letter case (the letters
//   of Windows-1252, not only ASCII); the first section and the first key of
//   a name win, as on Windows.
// * Names and values are trimmed of blanks; one pair of matching quotes
//   ("..." or '...') around a value is dropped on reading.
// * A line starting with ';' is a comment; lines before the first section
//   belong to none and are never read.
// * A line without '=' inside a section is a key whose value is empty.
//
// The text is held as the file's own bytes (Windows-1252); names and values
// cross this class in that code page too (TIniFile converts from UTF-8). A
// text that starts with the UTF-8 byte-order mark (a file an editor saved
// as UTF-8) is UTF-8 throughout, and its names fold only ASCII letters.
// Set() changes one line or adds one, and leaves every other byte as it was,
// line endings included; lines it writes end in CR LF.
#include <optional>
#include <string>
#include <string_view>

namespace fisc::ini {

// The byte-order mark that begins a file a text editor saved as UTF-8. The
// line it starts is read without it.
inline constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";

class TIniText {
 public:
  TIniText() = default;
  explicit TIniText(std::string bytes) : FBytes(std::move(bytes)) {}

  // The value of the key, or nothing when the section or key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  bool HasSection(std::string_view section) const;

  // Replaces the key's value, or adds the key at the end of its section (the
  // section at the end of the text when missing). Throws EIniError for names
  // or values that would change other lines when read back: line breaks,
  // '=' in a key, ']' in a section name, blank names, a key that would read
  // as a comment or a section.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
};

// Equality of two Windows-1252 texts without regard to letter case.
bool IguaisSemCaixa1252(std::string_view a, std::string_view b);

}  // namespace fisc::ini
