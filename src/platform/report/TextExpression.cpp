#include "platform/report/TextExpression.h"

#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportTypes.h"

namespace fisc::report {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsNameChar(char c) {
  return c != '.' && c != '|' && c != '[' && c != ']' && c != ' ' && c != '\t' && c != '\r' &&
         c != '\n' && c != '"' && c != '\'';
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

[[noreturn]] void Fail(std::string_view text, size_t pos, const std::string& what) {
  throw EReportError("Expressão inválida na posição " + std::to_string(pos + 1) + " de \"" +
                     std::string(text) + "\": " + what);
}

}  // namespace

bool HasExpressions(std::string_view text) { return text.find('[') != std::string_view::npos; }

std::vector<TTextSegment> ParseTextTemplate(std::string_view text) {
  std::vector<TTextSegment> out;
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    TTextSegment s;
    s.Text = std::move(literal);
    out.push_back(std::move(s));
    literal.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '[') {
      literal += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      literal += '[';
      ++i;
      continue;
    }
    size_t close = text.find(']', i + 1);
    if (close == std::string_view::npos) Fail(text, i, "falta o \"]\".");
    std::string_view body = text.substr(i + 1, close - i - 1);
    TTextSegment seg;
    seg.IsExpression = true;
    seg.Text = std::string(body);
    size_t bar = body.find('|');
    std::string_view name = Trim(body.substr(0, bar));
    if (bar != std::string_view::npos) {
      seg.HasFormat = true;
      seg.Format = std::string(body.substr(bar + 1));
    }
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
      if (!IsName(name)) Fail(text, i, "nome vazio ou inválido.");
      seg.Name = std::string(name);
    } else {
      std::string_view ds = name.substr(0, dot), field = name.substr(dot + 1);
      if (!IsName(ds) || !IsName(field)) Fail(text, i, "use Conjunto.Campo.");
      seg.DataSet = std::string(ds);
      seg.Name = std::string(field);
    }
    flush();
    out.push_back(std::move(seg));
    i = close;
  }
  flush();
  return out;
}

std::string ExpandText(const std::vector<TTextSegment>& segments, const TExpressionResolver& resolve,
                       std::string_view defaultFormat, bool hideZeros) {
  std::string out;
  for (const auto& s : segments) {
    if (!s.IsExpression) {
      out += s.Text;
      continue;
    }
    FieldValue v = resolve(s);
    out += FormatValue(v, s.HasFormat ? std::string_view(s.Format) : defaultFormat, hideZeros);
  }
  return out;
}

}  // namespace fisc::report
