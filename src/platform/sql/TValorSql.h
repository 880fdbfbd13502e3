#pragma once
// One value going into a statement (a bound parameter) or coming out of it
// (a field of the current row): null, an integer, a real number or a text
// (UTF-8). The As* readers convert as a report would: a null reads as 0 or
// "", an integer field reads as text in plain decimal.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fisc::sql {

class TValorSql {
 public:
  TValorSql() = default;
  TValorSql(std::nullptr_t) {}
  TValorSql(int v) : FValor(std::int64_t{v}) {}
  TValorSql(std::int64_t v) : FValor(v) {}
  TValorSql(double v) : FValor(v) {}
  TValorSql(std::string v) : FValor(std::move(v)) {}
  TValorSql(std::string_view v) : FValor(std::string(v)) {}
  TValorSql(const char* v) : FValor(std::string(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(FValor); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(FValor); }
  bool IsFloat() const { return std::holds_alternative<double>(FValor); }
  bool IsString() const { return std::holds_alternative<std::string>(FValor); }

  // Numbers in plain decimal (no exponent for integral reals up to 2^53).
  std::string AsString() const;
  // A text must be an integer (blanks around it allowed); a real is
  // truncated. Throws ESqlError for a text that is not an integer.
  std::int64_t AsInteger() const;
  // Throws ESqlError for a text that is not a number.
  double AsFloat() const;

  using Variant = std::variant<std::monostate, std::int64_t, double, std::string>;
  const Variant& Valor() const { return FValor; }

  bool operator==(const TValorSql&) const = default;

 private:
  Variant FValor;
};

}  // namespace fisc::sql
