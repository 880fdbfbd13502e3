#pragma once
// One font as a document uses it: the glyphs its pages drew, numbered in
// order of first use (the codes the page content shows, two bytes each),
// the text each stands for, and at the end of the document the embedded
// subset with its widths and its map back to text (so text can be copied
// and searched).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pdf/FontFace.h"
#include "platform/report/pdf/PdfFile.h"

namespace fisc::report {

class TPdfFontResource {
 public:
  TPdfFontResource(const TFontFace& face, int object, std::string name);

  const TFontFace& Face() const { return *face_; }
  const std::string& Name() const { return name_; }  // resource name, "F1"
  int Object() const { return object_; }

  // The code of glyph `glyph`; `text` is what it stands for (used the first
  // time the glyph is seen).
  uint16_t Code(uint32_t glyph, std::string_view text);

  // The code of a glyph already used; 0 when it is new.
  uint16_t KnownCode(uint32_t glyph) const { return glyph < codeOf_.size() ? codeOf_[glyph] : 0; }

  // Nominal width of a code in text space units (1000 per em).
  double Width(uint32_t glyph) const;

  // Writes the font's objects: the Type0 font at Object() and its parts.
  void Write(TPdfFile& file, int level) const;

 private:
  const TFontFace* face_;
  int object_;
  std::string name_;
  std::vector<uint16_t> codeOf_;      // by glyph; 0 = none yet (code 0 is glyph 0)
  std::vector<uint32_t> glyphs_;      // by code
  std::vector<std::string> texts_;    // by code, UTF-8
};

}  // namespace fisc::report
