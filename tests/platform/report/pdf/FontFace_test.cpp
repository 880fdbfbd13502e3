// A font file is mapped, not copied: what it reads must be the file's, and
// what is no font must fail with the file's name, never crash.
#include "platform/report/pdf/FontFace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/report/ReportTypes.h"
#include "support/PastaTemporaria.h"

namespace fisc::report {
namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

TEST(FontFace, ReadsTheFileItNames) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "fonts-liberation ausente";
  TFontFace face(kSans);
  EXPECT_EQ(face.PostScriptName(), "LiberationSans");
  EXPECT_EQ(face.UnitsPerEm(), 2048u);
  EXPECT_GT(face.GlyphCount(), 100u);
  EXPECT_GT(face.Ascender(), 0);
  EXPECT_LT(face.Descender(), 0);
  const TShapedText& s = face.Shape("AV");
  ASSERT_EQ(s.Glyphs.size(), 2u);
  EXPECT_LT(s.Width, face.GlyphAdvance(s.Glyphs[0]) + face.GlyphAdvance(s.Glyphs[1])) << "kerned";
  // A subset still comes from the mapped bytes after the face was made.
  TFontSubset sub = face.Subset(s.Glyphs);
  EXPECT_GT(sub.Program.size(), 100u);
  EXPECT_NE(sub.NewGlyph[s.Glyphs[0]], UINT32_MAX);
}

TEST(FontFace, WhatIsNoReadableFontIsAnErrorNamingIt) {
  fisc::teste::TPastaTemporaria pasta("fonte");
  std::filesystem::create_directory(pasta / "pasta.ttf");
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {(pasta / "nao-existe.ttf").string(), "a file that is not there"},
      {pasta.Escrever("vazia.ttf", ""), "an empty file"},
      {pasta.Escrever("texto.ttf", "isto não é uma fonte TrueType, só texto"), "a file of another kind"},
      {(pasta / "pasta.ttf").string(), "a folder"},
  };
  for (const auto& c : cases) {
    try {
      TFontFace face(c.path);
      ADD_FAILURE() << c.why << ": read as a font";
    } catch (const EReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << c.why << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace fisc::report
