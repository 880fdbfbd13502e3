#include "platform/report/pdf/PdfFontResource.h"

#include <functional>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void Hex16(std::string& out, unsigned v) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// UTF-16BE hex of a UTF-8 text.
std::string Utf16Hex(std::string_view utf8) {
  std::string s = PdfTextString(utf8);  // "<FEFF....>"
  return s.substr(5, s.size() - 6);
}

// Six capitals naming the subset, from the glyphs it holds, so two
// different subsets of one font never share a name.
std::string SubsetTag(const std::vector<uint32_t>& glyphs) {
  size_t h = 1469598103934665603ull;
  for (uint32_t g : glyphs) h = (h ^ g) * 1099511628211ull;
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

}  // namespace

TPdfFontResource::TPdfFontResource(const TFontFace& face, int object, std::string name)
    : face_(&face), object_(object), name_(std::move(name)), codeOf_(face.GlyphCount(), 0), glyphs_{0}, texts_{""} {}

uint16_t TPdfFontResource::Code(uint32_t glyph, std::string_view text) {
  if (glyph == 0 || glyph >= codeOf_.size()) return 0;
  uint16_t& code = codeOf_[glyph];
  if (code == 0) {
    if (glyphs_.size() >= 0xFFFF) return 0;
    code = static_cast<uint16_t>(glyphs_.size());
    glyphs_.push_back(glyph);
    texts_.emplace_back(text);
  }
  return code;
}

double TPdfFontResource::Width(uint32_t glyph) const {
  return face_->GlyphAdvance(glyph) * 1000.0 / face_->UnitsPerEm();
}

void TPdfFontResource::Write(TPdfFile& file, int level) const {
  const TFontFace& f = *face_;
  TFontSubset subset = f.Subset(glyphs_);
  const std::string baseName = SubsetTag(glyphs_) + "+" + f.PostScriptName();
  const int cidFont = file.Reserve(), descriptor = file.Reserve(), program = file.Reserve();
  const int toUnicode = file.Reserve(), cidToGid = file.Reserve();
  const double em = 1000.0 / f.UnitsPerEm();

  std::string& o = file.BeginObject(object_);
  o += "<</Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding/Identity-H/DescendantFonts[";
  AppendInt(o, cidFont);
  o += " 0 R]/ToUnicode ";
  AppendInt(o, toUnicode);
  o += " 0 R>>";
  file.EndObject();

  file.BeginObject(cidFont);
  o += "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseName +
       "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
  AppendInt(o, descriptor);
  o += " 0 R/DW 0/W[0[";
  for (size_t code = 0; code < glyphs_.size(); ++code) {
    if (code) o += ' ';
    AppendNumber(o, Width(glyphs_[code]), 2);
  }
  o += "]]/CIDToGIDMap ";
  AppendInt(o, cidToGid);
  o += " 0 R>>";
  file.EndObject();

  int flags = 32;  // nonsymbolic
  if (f.FixedPitch()) flags |= 1;
  if (f.Italic()) flags |= 64;
  file.BeginObject(descriptor);
  o += "<</Type/FontDescriptor/FontName/" + baseName + "/Flags ";
  AppendInt(o, flags);
  o += "/FontBBox[";
  for (int i = 0; i < 4; ++i) {
    if (i) o += ' ';
    AppendNumber(o, f.BBox(i) * em, 0);
  }
  o += "]/ItalicAngle ";
  AppendInt(o, f.ItalicAngle());
  o += "/Ascent ";
  AppendNumber(o, f.Ascender() * em, 0);
  o += "/Descent ";
  AppendNumber(o, f.Descender() * em, 0);
  o += "/CapHeight ";
  AppendNumber(o, f.CapHeight() * em, 0);
  o += f.Bold() ? "/StemV 120/FontFile2 " : "/StemV 80/FontFile2 ";
  AppendInt(o, program);
  o += " 0 R>>";
  file.EndObject();

  std::string dict = "/Length1 ";
  AppendInt(dict, static_cast<long long>(subset.Program.size()));
  file.WriteStream(program, dict, subset.Program, level);

  std::string map;
  map.reserve(glyphs_.size() * 2);
  for (uint32_t g : glyphs_) {
    uint32_t n = g < subset.NewGlyph.size() ? subset.NewGlyph[g] : UINT32_MAX;
    if (n == UINT32_MAX) n = 0;
    map += static_cast<char>((n >> 8) & 0xFF);
    map += static_cast<char>(n & 0xFF);
  }
  file.WriteStream(cidToGid, "", map, level);

  std::string cmap =
      "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)"
      "/Supplement 0>>def\n/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000><FFFF>\n"
      "endcodespacerange\n";
  for (size_t start = 1; start < glyphs_.size(); start += 100) {
    const size_t end = std::min(glyphs_.size(), start + 100);
    size_t count = 0;
    std::string block;
    for (size_t code = start; code < end; ++code) {
      if (texts_[code].empty()) continue;
      block += '<';
      Hex16(block, static_cast<unsigned>(code));
      block += "><" + Utf16Hex(texts_[code]) + ">\n";
      ++count;
    }
    if (count == 0) continue;
    AppendInt(cmap, static_cast<long long>(count));
    cmap += " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
  file.WriteStream(toUnicode, "", cmap, level);
}

}  // namespace fisc::report
