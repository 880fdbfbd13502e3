#pragma once
// One font file as the PDF writer and the toolkit-free measurer use it:
// HarfBuzz shapes text with it (kerning included, as Qt shapes it), each
// distinct text once per face; FreeType gives the line metrics Qt's font
// engine reports; HarfBuzz's subsetter cuts the embedded copy down to the
// glyphs a document used.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fisc::report {

// The glyphs of one shaped text, advances in font units.
struct TShapedText {
  std::vector<uint32_t> Glyphs;
  std::vector<int32_t> Advances;
  std::vector<uint32_t> Clusters;  // byte offset in the text of each glyph's cluster
  int64_t Width = 0;               // sum of the advances
};

// A subset of the face: the font program and each old glyph's new id.
struct TFontSubset {
  std::string Program;
  std::vector<uint32_t> NewGlyph;  // by old glyph id; UINT32_MAX when absent
};

class TFontFace {
 public:
  // Reads and parses a TrueType file. Throws EReportError when it cannot.
  explicit TFontFace(const std::string& path);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& PostScriptName() const { return psName_; }
  unsigned UnitsPerEm() const { return upem_; }
  unsigned GlyphCount() const { return glyphCount_; }
  int32_t GlyphAdvance(uint32_t glyph) const;

  // The glyphs of `utf8`, shaped once and kept for the face's life.
  const TShapedText& Shape(std::string_view utf8) const;

  // Ascent and descent in points at `pointSize`, as Qt's FreeType engine
  // reports them for an unhinted font at `dpi`: a whole number of pixels per
  // em, values rounded to 1/64 pixel.
  double AscentPt(double pointSize, double dpi) const;
  double DescentPt(double pointSize, double dpi) const;
  // `units` (font units) in 1/64 pixels at `pointSize` and `dpi`, so rounded.
  int64_t Scaled64(int64_t units, double pointSize, double dpi) const;

  // Design values in font units.
  int Ascender() const { return ascender_; }
  int Descender() const { return descender_; }  // negative below the baseline
  int CapHeight() const { return capHeight_; }
  int ItalicAngle() const { return italicAngle_; }
  int UnderlinePosition() const { return underlinePos_; }
  int UnderlineThickness() const { return underlineThick_; }
  int BBox(int i) const { return bbox_[i]; }  // xMin, yMin, xMax, yMax
  bool FixedPitch() const { return fixedPitch_; }
  bool Italic() const { return italic_; }
  bool Bold() const { return bold_; }

  // Subsets the face to `glyphs` (glyph 0 is always kept). Throws
  // EReportError when HarfBuzz cannot.
  TFontSubset Subset(const std::vector<uint32_t>& glyphs) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_, psName_;
  unsigned upem_ = 1000, glyphCount_ = 0;
  int ascender_ = 0, descender_ = 0, capHeight_ = 0, italicAngle_ = 0;
  int underlinePos_ = 0, underlineThick_ = 0;
  int bbox_[4] = {0, 0, 0, 0};
  bool fixedPitch_ = false, italic_ = false, bold_ = false;
  mutable std::unordered_map<std::string, TShapedText> shaped_;
};

}  // namespace fisc::report
