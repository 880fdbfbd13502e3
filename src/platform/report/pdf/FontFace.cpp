#include "platform/report/pdf/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

struct TFontFace::Impl {
  hb_blob_t* blob = nullptr;  // the file, mapped read-only: only the tables used are ever read in
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  hb_buffer_t* buffer = nullptr;
  FT_Library ft = nullptr;
  FT_Face ftFace = nullptr;
  std::vector<int32_t> advances;  // by glyph, font units

  ~Impl() {
    if (ftFace) FT_Done_Face(ftFace);
    if (ft) FT_Done_FreeType(ft);
    if (buffer) hb_buffer_destroy(buffer);
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

TFontFace::TFontFace(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
  Impl& d = *impl_;
  d.blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!d.blob || hb_blob_get_length(d.blob) == 0) throw EReportError("Não foi possível ler a fonte \"" + path + "\".");
  unsigned size = 0;
  const char* bytes = hb_blob_get_data(d.blob, &size);
  d.face = hb_face_create(d.blob, 0);
  glyphCount_ = hb_face_get_glyph_count(d.face);
  upem_ = hb_face_get_upem(d.face);
  if (glyphCount_ == 0 || upem_ == 0) throw EReportError("A fonte \"" + path + "\" não pôde ser lida.");
  d.font = hb_font_create(d.face);
  hb_ot_font_set_funcs(d.font);
  hb_font_set_scale(d.font, static_cast<int>(upem_), static_cast<int>(upem_));
  d.buffer = hb_buffer_create();
  d.advances.resize(glyphCount_);
  for (unsigned g = 0; g < glyphCount_; ++g) d.advances[g] = hb_font_get_glyph_h_advance(d.font, g);

  if (FT_Init_FreeType(&d.ft) != 0 ||
      FT_New_Memory_Face(d.ft, reinterpret_cast<const FT_Byte*>(bytes), static_cast<FT_Long>(size), 0, &d.ftFace) != 0)
    throw EReportError("A fonte \"" + path + "\" não pôde ser lida.");
  FT_Face f = d.ftFace;
  if (const char* ps = FT_Get_Postscript_Name(f)) psName_ = ps;
  if (psName_.empty()) psName_ = "Font";
  ascender_ = f->ascender;
  descender_ = f->descender;
  underlinePos_ = f->underline_position;
  underlineThick_ = f->underline_thickness;
  bbox_[0] = static_cast<int>(f->bbox.xMin);
  bbox_[1] = static_cast<int>(f->bbox.yMin);
  bbox_[2] = static_cast<int>(f->bbox.xMax);
  bbox_[3] = static_cast<int>(f->bbox.yMax);
  fixedPitch_ = FT_IS_FIXED_WIDTH(f);
  italic_ = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  bold_ = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  capHeight_ = ascender_;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version >= 2)
    capHeight_ = os2->sCapHeight;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
    italicAngle_ = static_cast<int>(post->italicAngle >> 16);
}

TFontFace::~TFontFace() = default;

int32_t TFontFace::GlyphAdvance(uint32_t glyph) const {
  return glyph < impl_->advances.size() ? impl_->advances[glyph] : 0;
}

const TShapedText& TFontFace::Shape(std::string_view utf8) const {
  auto it = shaped_.find(std::string(utf8));
  if (it != shaped_.end()) return it->second;
  hb_buffer_t* b = impl_->buffer;
  hb_buffer_reset(b);
  hb_buffer_add_utf8(b, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_guess_segment_properties(b);
  hb_shape(impl_->font, b, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
  TShapedText s;
  s.Glyphs.resize(n);
  s.Advances.resize(n);
  s.Clusters.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    s.Glyphs[i] = info[i].codepoint;
    s.Advances[i] = pos[i].x_advance;
    s.Clusters[i] = info[i].cluster;
    s.Width += pos[i].x_advance;
  }
  return shaped_.emplace(std::string(utf8), std::move(s)).first->second;
}

double TFontFace::AscentPt(double pointSize, double dpi) const {
  return static_cast<double>(Scaled64(ascender_, pointSize, dpi)) / 64.0 * 72.0 / dpi;
}

double TFontFace::DescentPt(double pointSize, double dpi) const {
  return static_cast<double>(Scaled64(-descender_, pointSize, dpi)) / 64.0 * 72.0 / dpi;
}

int64_t TFontFace::Scaled64(int64_t units, double pointSize, double dpi) const {
  // Qt asks FreeType for a whole number of pixels per em.
  const double ppem = std::round(pointSize * dpi / 72.0);
  return std::llround(static_cast<double>(units) * ppem * 64.0 / upem_);
}

TFontSubset TFontFace::Subset(const std::vector<uint32_t>& glyphs) const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) throw EReportError("Não foi possível reduzir a fonte \"" + path_ + "\".");
  hb_set_t* set = hb_subset_input_glyph_set(input);
  hb_set_add(set, 0);
  for (uint32_t g : glyphs) hb_set_add(set, g);
  // Only outlines and widths are needed: the PDF maps its codes to glyphs
  // and to text itself.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "name", "DSIG", "gasp", "hdmx", "VDMX", "LTSH"})
    hb_set_add(drop, hb_tag_from_string(tag, -1));
  hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(impl_->face, input);
  hb_subset_input_destroy(input);
  if (!plan) throw EReportError("Não foi possível reduzir a fonte \"" + path_ + "\".");
  TFontSubset out;
  const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
  out.NewGlyph.assign(glyphCount_, UINT32_MAX);
  for (uint32_t g = 0; g < glyphCount_; ++g)
    if (hb_map_has(map, g)) out.NewGlyph[g] = hb_map_get(map, g);
  hb_face_t* sub = hb_subset_plan_execute_or_fail(plan);
  hb_subset_plan_destroy(plan);
  if (!sub) throw EReportError("Não foi possível reduzir a fonte \"" + path_ + "\".");
  hb_blob_t* blob = hb_face_reference_blob(sub);
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  out.Program.assign(data, len);
  hb_blob_destroy(blob);
  hb_face_destroy(sub);
  return out;
}

}  // namespace fisc::report
