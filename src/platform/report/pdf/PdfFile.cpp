#include "platform/report/pdf/PdfFile.h"

#include <zlib.h>

#include <charconv>
#include <cmath>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

void AppendInt(std::string& out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendNumber(std::string& out, double v, int decimals) {
  static constexpr long long kPow[] = {1, 10, 100, 1000, 10000, 100000};
  const long long scale = kPow[decimals];
  long long n = std::llround(v * static_cast<double>(scale));
  if (n < 0) {
    out += '-';
    n = -n;
  }
  AppendInt(out, n / scale);
  long long frac = n % scale;
  if (frac == 0) return;
  char digits[8];
  int len = decimals;
  for (int i = decimals - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  while (len > 0 && digits[len - 1] == '0') --len;
  out += '.';
  out.append(digits, static_cast<size_t>(len));
}

std::string PdfTextString(std::string_view utf8) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    auto cont = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(utf8[i + k]) & 0x3Fu); };
    unsigned cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
      cp = ((c & 0x1Fu) << 6) | cont(1);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
      cp = ((c & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
      cp = ((c & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
      len = 4;
    }
    i += len;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out + ">";
}

std::string Deflate(std::string_view data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    throw EReportError("Não foi possível comprimir o conteúdo do PDF.");
  out.resize(size);
  return out;
}

TPdfFile::TPdfFile() : offsets_(1, 0) {
  // The binary comment tells transfer programs the file is not text.
  out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

int TPdfFile::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

std::string& TPdfFile::BeginObject(int n) {
  offsets_[static_cast<size_t>(n)] = out_.size();
  AppendInt(out_, n);
  out_ += " 0 obj\n";
  return out_;
}

void TPdfFile::EndObject() { out_ += "\nendobj\n"; }

void TPdfFile::WriteStream(int n, std::string_view dict, std::string_view data, int level) {
  std::string packed;
  if (level > 0) packed = Deflate(data, level);
  std::string_view body = level > 0 ? std::string_view(packed) : data;
  BeginObject(n);
  out_ += "<<";
  out_ += dict;
  if (level > 0) out_ += "/Filter/FlateDecode";
  out_ += "/Length ";
  AppendInt(out_, static_cast<long long>(body.size()));
  out_ += ">>\nstream\n";
  out_ += body;
  out_ += "\nendstream";
  EndObject();
}

std::string TPdfFile::Finish(int catalog, int info) {
  const size_t xref = out_.size();
  out_ += "xref\n0 ";
  AppendInt(out_, static_cast<long long>(offsets_.size()));
  out_ += "\n0000000000 65535 f \n";
  char line[21];
  for (size_t i = 1; i < offsets_.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
    out_.append(line, 20);
  }
  out_ += "trailer\n<</Size ";
  AppendInt(out_, static_cast<long long>(offsets_.size()));
  out_ += "/Root ";
  AppendInt(out_, catalog);
  out_ += " 0 R/Info ";
  AppendInt(out_, info);
  out_ += " 0 R>>\nstartxref\n";
  AppendInt(out_, static_cast<long long>(xref));
  out_ += "\n%%EOF\n";
  return std::move(out_);
}

}  // namespace fisc::report
