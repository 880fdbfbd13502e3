/*
 * Translates between the raw bytes of one table record and typed values. Value decodes a field by
 * its type letter, SetValue checks and encodes one in place, and Text renders what Value returns;
 * the overloads taking a name find the index through Need and call the ones taking a number. Field
 * offsets, text conversion and the memo file come from layout_. New memo text does not go into the
 * record bytes: it waits in pendingMemos_, where Value looks before it reads the memo file.
 */
#include "platform/dbf/DbfRecord.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/dbf/Bytes.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFormat.h"
#include "platform/dbf/MemoFile.h"
#include "platform/dbf/TableLayout.h"

namespace fisc::dbf {

namespace {

// NUL counts as padding only at the end; in front only blanks are removed.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// Leading blanks stay, since they are part of a character value.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The whole text must be a number: "  +12.50" gives 12.5, while "12,5" and a blank field give
// false. from_chars ignores the locale but does not take a plus sign, so that is removed first.
bool ParseDouble(std::string_view t, double& out) {
  t = TrimBlanks(t);
  if (t.empty()) return false;
  if (t.front() == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseInt(std::string_view t, std::int64_t& out) {
  t = TrimBlanks(t);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Needs at least 4 bytes. Shifting makes the result independent of the machine's byte order, and
// memcpy keeps the bit pattern, so FF FF FF FF becomes -1.
std::int32_t Le32Signed(std::string_view b) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= std::uint32_t{static_cast<unsigned char>(b[i])} << (8 * i);
  std::int32_t v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

std::uint64_t Le64(std::string_view b) {
  std::uint64_t u = 0;
  for (std::size_t i = 0; i < 8; ++i) u |= std::uint64_t{static_cast<unsigned char>(b[i])} << (8 * i);
  return u;
}

// Writes 8 bytes at p, lowest first; the field must be that long.
void PutLe64(char* p, std::uint64_t u) {
  for (std::size_t i = 0; i < 8; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Dates and times as texts: "YYYYMMDD", "dd/MM/yyyy" or ISO "yyyy-MM-dd"
// (with an optional "Thh:mm:ss..." that gives the time of day).
bool ParseDateText(std::string_view t, DbfDateTime& out) {
  t = TrimBlanks(t);
  // Accepts digits only, so signs and blanks inside a date are refused. The callers pass at most
  // four characters, which cannot overflow an int.
  auto num = [](std::string_view s, int& v) {
    v = 0;
    if (s.empty()) return false;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  DbfDate d;
  // Eight characters that are no valid date fall through to false, because the other forms need at
  // least ten.
  if (t.size() == 8 && DbfDate::FromDtos(t, d)) {
    out = {d, 0};
    return true;
  }
  if (t.size() == 10 && t[2] == '/' && t[5] == '/') {
    if (!num(t.substr(0, 2), d.day) || !num(t.substr(3, 2), d.month) ||
        !num(t.substr(6, 4), d.year) || !d.Valid())
      return false;
    out = {d, 0};
    return true;
  }
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
    if (!num(t.substr(0, 4), d.year) || !num(t.substr(5, 2), d.month) ||
        !num(t.substr(8, 2), d.day) || !d.Valid())
      return false;
    std::uint32_t ms = 0;
    // A time counts only with hours, minutes and seconds all present; otherwise the result is
    // midnight. Anything after the seconds is ignored. "13:45:30" gives ((13 * 60 + 45) * 60 + 30)
    // * 1000 = 49530000 ms.
    if (t.size() >= 19 && (t[10] == 'T' || t[10] == ' ') && t[13] == ':' && t[16] == ':') {
      int h = 0, m = 0, s = 0;
      if (!num(t.substr(11, 2), h) || !num(t.substr(14, 2), m) || !num(t.substr(17, 2), s) ||
          h > 23 || m > 59 || s > 59)
        return false;
      ms = static_cast<std::uint32_t>(((h * 60 + m) * 60 + s) * 1000);
    }
    out = {d, ms};
    return true;
  }
  return false;
}

}  // namespace

// The first byte of a record is its deletion flag, which is why field offsets start at 1. A record
// without bytes counts as live.
bool DbfRecord::Deleted() const { return !bytes_.empty() && bytes_[0] == format::kRecordDeleted; }

void DbfRecord::SetDeleted(bool deleted) {
  if (!bytes_.empty())
    bytes_[0] = static_cast<char>(deleted ? format::kRecordDeleted : format::kRecordLive);
}

std::size_t DbfRecord::FieldCount() const { return layout_ ? layout_->fields.size() : 0; }

// Also covers a record without a layout, which has zero fields. The message counts fields from 1.
const DbfField& DbfRecord::Field(std::size_t index) const {
  if (index >= FieldCount()) throw EDbfError("Campo inexistente (número " + std::to_string(index + 1) + ")");
  return layout_->fields[index];
}

std::optional<std::size_t> DbfRecord::FieldIndex(std::string_view name) const {
  if (!layout_) return std::nullopt;
  return layout_->FieldIndex(name);
}

namespace {
// Turns a missing field into an error naming the field and the table, so the overloads by number
// can rely on a valid index.
std::size_t Need(const DbfRecord& r, const detail::TableLayout* layout, std::string_view name) {
  if (auto i = r.FieldIndex(name)) return *i;
  throw EDbfError("Campo " + std::string(name) + " não existe na tabela " +
                  (layout ? layout->path.string() : std::string("(sem tabela)")));
}
}  // namespace

// The view points into bytes_: it shows later changes to the field and must not outlive the
// record.
std::string_view DbfRecord::Raw(std::size_t index) const {
  const DbfField& f = Field(index);
  return std::string_view(bytes_).substr(f.offset, f.length);
}

DbfValue DbfRecord::Value(std::string_view name) const { return Value(Need(*this, layout_.get(), name)); }
std::string DbfRecord::Text(std::string_view name) const { return Text(Need(*this, layout_.get(), name)); }
void DbfRecord::SetValue(std::string_view name, const DbfValue& value) {
  SetValue(Need(*this, layout_.get(), name), value);
}

// Fields that are blank or cannot be read as a number, date or logical come back as null, not as
// zero or false. A damaged memo pointer throws instead.
DbfValue DbfRecord::Value(std::size_t index) const {
  const DbfField& f = Field(index);
  const std::string_view raw = Raw(index);
  switch (f.type) {
    case 'C':
      return layout_->ToUtf8(TrimRight(raw));
    case 'M': {
      // Text set but not yet written must win over the block the record still points to.
      if (auto p = pendingMemos_.find(index); p != pendingMemos_.end()) return layout_->ToUtf8(p->second);
      std::uint32_t block = 0;
      // A memo pointer is a binary number in a 4-byte field and decimal digits in a longer one.
      // Blank digits leave b at 0, which means no memo, just as a binary zero does.
      if (f.length == 4) {
        block = static_cast<std::uint32_t>(Le32Signed(raw));
      } else {
        std::int64_t b = 0;
        if (!TrimBlanks(raw).empty() && (!ParseInt(raw, b) || b < 0 || b > 0xFFFFFFFFll))
          throw EDbfError("Ponteiro de memo inválido no campo " + f.name + " do registro " +
                          std::to_string(recno_) + " de " + layout_->path.string());
        block = static_cast<std::uint32_t>(b);
      }
      if (block == 0) return std::string();
      if (!layout_->memo)
        throw EDbfError("Arquivo de memo (.FPT) ausente para a tabela " + layout_->path.string());
      return layout_->ToUtf8(layout_->memo->Read(block));
    }
    case 'N':
    case 'F': {
      double v = 0;
      if (!ParseDouble(raw, v)) return std::monostate{};
      return v;
    }
    case 'D': {
      DbfDate d;
      if (!DbfDate::FromDtos(raw, d)) return std::monostate{};
      return d;
    }
    case 'L':
      switch (raw.empty() ? ' ' : raw[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return std::monostate{};
      }
    case 'T': {
      if (raw.size() < 8) return std::monostate{};
      // The first four bytes are the Julian day number, the next four the milliseconds since
      // midnight. A day of zero is an empty field, and negative milliseconds are read as midnight.
      const std::int32_t jd = Le32Signed(raw.substr(0, 4));
      const std::int32_t ms = Le32Signed(raw.substr(4, 4));
      if (jd <= 0) return std::monostate{};
      return DbfDateTime{DbfDate::FromJulianDay(jd), static_cast<std::uint32_t>(ms < 0 ? 0 : ms)};
    }
    case 'I':
      if (raw.size() < 4) return std::monostate{};
      return std::int64_t{Le32Signed(raw)};
    case 'B': {
      if (raw.size() < 8) return std::monostate{};
      const std::uint64_t u = Le64(raw);
      double d;
      std::memcpy(&d, &u, sizeof d);
      return d;
    }
    case 'Y': {
      if (raw.size() < 8) return std::monostate{};
      const std::uint64_t u = Le64(raw);
      std::int64_t v;
      std::memcpy(&v, &u, sizeof v);
      // The integer counts ten-thousandths: 123456 stands for 12.3456.
      return DbfCurrency{v};
    }
    default:
      return layout_->ToUtf8(TrimRight(raw));
  }
}

std::string DbfRecord::Text(std::size_t index) const {
  const DbfField& f = Field(index);
  const DbfValue v = Value(index);
  if (IsNull(v)) return {};
  if (auto s = std::get_if<std::string>(&v)) return *s;
  // Must come before the general double case: it returns the digits as stored, so "12.50" keeps
  // its final zero.
  if (f.type == 'N' || f.type == 'F') return std::string(TrimBlanks(Raw(index)));
  if (auto b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  if (auto d = std::get_if<DbfDate>(&v)) return d->ToDtos();
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  char buf[64];
  if (auto d = std::get_if<double>(&v)) {
    // Seventeen significant digits are enough to read the same double back, at the price of 0.1
    // appearing as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.*g", std::numeric_limits<double>::max_digits10, *d);
    return buf;
  }
  if (auto c = std::get_if<DbfCurrency>(&v)) {
    const std::int64_t u = c->units;
    // Negating as unsigned also works for the smallest 64-bit value, which has no positive
    // counterpart. For -123456 units a is 123456 and the text "-12.3456"; the four-digit padding
    // turns 50 units into "0.0050".
    const std::uint64_t a = u < 0 ? 0 - static_cast<std::uint64_t>(u) : static_cast<std::uint64_t>(u);
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", u < 0 ? "-" : "",
                  static_cast<unsigned long long>(a / 10000), static_cast<unsigned long long>(a % 10000));
    return buf;
  }
  if (auto t = std::get_if<DbfDateTime>(&v)) {
    const std::uint32_t s = t->millis / 1000;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02u:%02u:%02u", t->date.year, t->date.month,
                  t->date.day, s / 3600, (s / 60) % 60, s % 60);
    return buf;
  }
  return {};
}

namespace {

[[noreturn]] void Misfit(const DbfField& f, const std::string& why) {
  throw EDbfError("Valor inválido para o campo " + f.name + ": " + why);
}

// Right-aligns the number in the field: 12.5 with length 8 and 2 decimals gives three blanks and
// "12.50". Too many digits are refused, never cut: 1234567.891 would need 10 positions there.
std::string FormatNumber(const DbfField& f, double v) {
  if (!std::isfinite(v)) Misfit(f, "número não finito");
  // A huge double can be cut at 399 characters, but that is still longer than the 255 a field can
  // have, so it is refused below.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", int{f.length}, int{f.decimals}, v);
  std::string s = buf;
  if (s.size() > f.length) Misfit(f, "o número " + s + " não cabe em " + std::to_string(f.length) + " posições");
  return s;
}

}  // namespace

// Checks and conversions come before the first change to bytes_ or pendingMemos_, so a value that
// is refused leaves the record as it was.
void DbfRecord::SetValue(std::size_t index, const DbfValue& value) {
  const DbfField& f = Field(index);
  char* dst = bytes_.data() + f.offset;
  const std::size_t len = f.length;
  // Fills the field with blanks first so that no tail of a longer old value remains.
  auto put = [&](std::string_view s) {
    std::memset(dst, ' ', len);
    std::memcpy(dst, s.data(), std::min(s.size(), len));
  };
  // Returns false for null alone and throws for what is not a number. Empty text is refused too,
  // unlike in dateOf, where blank text means no date.
  auto numberOf = [&](double& out) -> bool {
    if (auto d = std::get_if<double>(&value)) { out = *d; return true; }
    if (auto i = std::get_if<std::int64_t>(&value)) { out = static_cast<double>(*i); return true; }
    if (auto c = std::get_if<DbfCurrency>(&value)) { out = static_cast<double>(c->units) / 10000.0; return true; }
    if (auto s = std::get_if<std::string>(&value)) {
      if (!ParseDouble(*s, out)) Misfit(f, "\"" + *s + "\" não é um número");
      return true;
    }
    if (IsNull(value)) return false;
    Misfit(f, "esperado um número");
  };
  auto dateOf = [&](DbfDateTime& out) -> bool {
    if (auto d = std::get_if<DbfDate>(&value)) {
      if (!d->Valid()) Misfit(f, "data inválida");
      out = {*d, 0};
      return true;
    }
    if (auto t = std::get_if<DbfDateTime>(&value)) {
      if (!t->date.Valid()) Misfit(f, "data inválida");
      out = *t;
      return true;
    }
    if (auto s = std::get_if<std::string>(&value)) {
      if (TrimBlanks(*s).empty()) return false;
      if (!ParseDateText(*s, out)) Misfit(f, "\"" + *s + "\" não é uma data");
      return true;
    }
    if (IsNull(value)) return false;
    Misfit(f, "esperada uma data");
  };

  switch (f.type) {
    case 'C': {
      std::string text;
      if (auto s = std::get_if<std::string>(&value)) {
        text = layout_->FromUtf8(*s);
      } else if (!IsNull(value)) {
        // Numbers and dates go into a character field as their text.
        text = std::visit(
            [](const auto& v) -> std::string {
              using T = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(v);
              else if constexpr (std::is_same_v<T, bool>) return v ? "T" : "F";
              else if constexpr (std::is_same_v<T, DbfDate>) return v.ToDtos();
              else if constexpr (std::is_same_v<T, double>) {
                char b[64];
                // Fifteen digits, unlike the seventeen in Text, so that 0.1 is stored as "0.1".
                std::snprintf(b, sizeof b, "%.15g", v);
                return b;
              } else return std::string();
            },
            value);
      }
      // The length is checked after conversion to the table's encoding and without trailing
      // blanks, so "ABC  " fits a field of 3.
      const std::string_view trimmed = TrimRight(text);
      if (trimmed.size() > len)
        Misfit(f, "texto de " + std::to_string(trimmed.size()) + " caracteres não cabe em " +
                      std::to_string(len));
      put(trimmed);
      return;
    }
    case 'M': {
      std::string text;
      if (auto s = std::get_if<std::string>(&value)) text = layout_->FromUtf8(*s);
      else if (!IsNull(value)) Misfit(f, "esperado um texto");
      if (!layout_->memo && !text.empty())
        throw EDbfError("Arquivo de memo (.FPT) ausente para a tabela " + layout_->path.string());
      // Clearing drops any waiting text and empties the pointer, as zero bytes or as blanks
      // depending on its form; Value reads both as no memo.
      if (text.empty()) {
        pendingMemos_.erase(index);
        if (len == 4) std::memset(dst, 0, 4);
        else put("");
      } else {
        // The pointer bytes keep their old content here, since no block is known yet for the new
        // text.
        pendingMemos_[index] = text;
      }
      return;
    }
    case 'N':
    case 'F': {
      double v = 0;
      // Null is stored as blanks, which Value reads back as null.
      if (!numberOf(v)) return put("");
      const std::string s = FormatNumber(f, v);
      // Copying len bytes is right because FormatNumber pads to the field length and refuses
      // anything longer.
      std::memcpy(dst, s.data(), len);
      return;
    }
    case 'D': {
      DbfDateTime t;
      if (!dateOf(t)) return put("");
      // The time of day of a DbfDateTime is dropped here.
      return put(t.date.ToDtos());
    }
    case 'L': {
      if (auto b = std::get_if<bool>(&value)) return put(*b ? "T" : "F");
      if (auto s = std::get_if<std::string>(&value)) {
        const std::string_view t = TrimBlanks(*s);
        if (t.empty()) return put(" ");
        const char c = t[0];
        // The first letter decides, so "Sim" and "yes" both store T and "Não" stores F.
        if (std::string_view("TtYySs").find(c) != std::string_view::npos) return put("T");
        if (std::string_view("FfNn").find(c) != std::string_view::npos) return put("F");
        Misfit(f, "\"" + *s + "\" não é lógico");
      }
      if (IsNull(value)) return put(" ");
      Misfit(f, "esperado um valor lógico");
    }
    case 'T': {
      DbfDateTime t;
      // Without a date the eight bytes stay zero, and Value takes day zero as null.
      std::string b(8, '\0');
      if (dateOf(t)) {
        bytes::PutLe32(b, 0, static_cast<std::uint32_t>(t.date.JulianDay()));
        bytes::PutLe32(b, 4, t.millis);
      }
      std::memcpy(dst, b.data(), 8);
      return;
    }
    case 'I': {
      double v = 0;
      std::int64_t i = 0;
      // An integer is taken directly and skips the detour through double; other values must be
      // whole numbers, so 2.5 is refused. Null leaves i at 0, as this type has no empty form here.
      if (auto p = std::get_if<std::int64_t>(&value)) i = *p;
      else if (numberOf(v)) {
        if (v != std::floor(v) || std::fabs(v) > 2147483647.0) Misfit(f, "esperado um inteiro de 32 bits");
        i = static_cast<std::int64_t>(v);
      }
      if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        Misfit(f, "inteiro fora da faixa de 32 bits");
      std::string b(4, '\0');
      bytes::PutLe32(b, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(i)));
      std::memcpy(dst, b.data(), 4);
      return;
    }
    case 'B': {
      double v = 0;
      // The result is ignored on purpose: null leaves v at 0, and zero is what gets stored.
      numberOf(v);
      std::uint64_t u;
      std::memcpy(&u, &v, sizeof u);
      PutLe64(dst, u);
      return;
    }
    case 'Y': {
      std::int64_t units = 0;
      if (auto c = std::get_if<DbfCurrency>(&value)) units = c->units;
      else if (auto p = std::get_if<std::int64_t>(&value)) units = *p * 10000;
      else {
        double v = 0;
        if (numberOf(v)) {
          // Keeps the product within 64 bits: 9.2e14 * 10000 is 9.2e18, just under the limit of
          // about 9.22e18.
          if (std::fabs(v) > 9.2e14) Misfit(f, "valor fora da faixa");
          // Rounds because the product can fall just below the whole number, and plain truncation
          // would then lose one unit.
          units = static_cast<std::int64_t>(std::llround(v * 10000.0));
        }
      }
      PutLe64(dst, static_cast<std::uint64_t>(units));
      return;
    }
    // Fields of an unlisted type can be read as text but not written, since their encoding is not
    // known here.
    default:
      Misfit(f, std::string("tipo de campo '") + f.type + "' não suportado para gravação");
  }
}

}  // namespace fisc::dbf
