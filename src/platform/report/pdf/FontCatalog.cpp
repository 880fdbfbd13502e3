#include "platform/report/pdf/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/report/ReportData.h"

namespace fisc::report {

std::string PrintFamily(std::string_view name) {
  if (SameName(name, "Arial")) return "Liberation Sans";
  if (SameName(name, "Times New Roman")) return "Liberation Serif";
  if (SameName(name, "Courier New")) return "Liberation Mono";
  if (SameName(name, "Arial Narrow")) return "Liberation Sans Narrow";
  return std::string(name);
}

namespace {

// The Liberation families where Debian's fonts-liberation puts them: the
// files fontconfig would pick, without the cost of starting fontconfig.
std::string LiberationFile(const std::string& family, bool bold, bool italic) {
  static constexpr std::string_view kFamilies[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                                   "Liberation Sans Narrow"};
  for (std::string_view f : kFamilies) {
    if (family != f) continue;
    std::string name;
    for (char c : f)
      if (c != ' ') name += c;
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    std::string path = "/usr/share/fonts/truetype/liberation/" + name + "-" + style + ".ttf";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// The file fontconfig picks for a family and style; empty when none.
std::string MatchFile(const std::string& family, bool bold, bool italic) {
  if (std::string known = LiberationFile(family, bold, italic); !known.empty()) return known;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return file;
}

}  // namespace

const TFontFace& TFontCatalog::Face(const TFont& font) const {
  if (last_ && last_->Bold == font.Bold && last_->Italic == font.Italic && last_->Name == font.Name)
    return *last_->Face;
  for (const Entry& e : byFont_)
    if (e.Bold == font.Bold && e.Italic == font.Italic && e.Name == font.Name) {
      last_ = &e;
      return *e.Face;
    }
  const std::string file = MatchFile(PrintFamily(font.Name), font.Bold, font.Italic);
  if (file.empty()) throw EReportError("Fonte \"" + font.Name + "\" não encontrada.");
  const TFontFace* face = nullptr;
  for (const auto& f : faces_)
    if (f->Path() == file) face = f.get();
  if (!face) {
    faces_.push_back(std::make_unique<TFontFace>(file));
    face = faces_.back().get();
  }
  byFont_.push_back(Entry{font.Name, font.Bold, font.Italic, face});
  last_ = nullptr;  // the vector may have moved
  return *face;
}

}  // namespace fisc::report
