#pragma once
// What every record of a table shares: its fields, code page and memo file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/DbfField.h"

namespace fisc::dbf {

class MemoFile;

namespace detail {

struct TableLayout {
  std::filesystem::path path;
  std::uint8_t version = 0;
  std::uint8_t codePage = 0;
  std::string charset;  // iconv name; "WINDOWS-1252" for the default
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::vector<DbfField> fields;
  std::shared_ptr<MemoFile> memo;  // null when the table has none

  bool VisualFoxPro() const;
  std::optional<std::size_t> FieldIndex(std::string_view name) const;
  // Text between the table's code page and UTF-8.
  std::string ToUtf8(std::string_view stored) const;
  std::string FromUtf8(std::string_view utf8) const;
  // Upper/lower case of one stored byte as the engine's UPPER() sees it.
  char Upper(char c) const;
  char Lower(char c) const;
};

// iconv name of a code-page byte; empty when unknown.
std::string CharsetOfCodePage(std::uint8_t codePage);

}  // namespace detail
}  // namespace fisc::dbf
