// The toolkit-free measurer must agree with Qt's: a layout made with either
// is drawn by the Qt preview and printer and by the PDF writer alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/ReportTestSupport.h"
#include "platform/report/pdf/FontMeasurer.h"
#include "platform/report/pdf/ImageHeader.h"
#include "platform/report/qt/QtMeasurer.h"

namespace fisc::report {
namespace {

TFont Fonte(const char* nome, double tamanho, bool negrito = false, bool italico = false) {
  TFont f;
  f.Name = nome;
  f.Size = tamanho;
  f.Bold = negrito;
  f.Italic = italico;
  return f;
}

TEST(FontMeasurer, WidthsAndLineMetricsMatchQt) {
  TQtMeasurer qt;
  TFontMeasurer ours;
  const std::vector<TFont> fontes = {Fonte("Arial", 5), Fonte("Arial", 6.5, true), Fonte("Arial", 8),
                                     Fonte("Times New Roman", 7), Fonte("Times New Roman", 10, true),
                                     Fonte("Arial", 12, false, true), Fonte("Courier New", 9)};
  // Kerned pairs (AV, To, Wa), accents, digits with separators, blanks.
  const std::vector<std::string> textos = {"PRODUTO DE TESTE 123",  "AVENIDA São João, 1.234", "To Wave VALOR",
                                           "26.889,36",            " Ç ã é ü ß ",             "Nº 000.069.916",
                                           "FOLHA 1/2 - DANFE",    "x"};
  for (const TFont& f : fontes) {
    TFontMetrics a = qt.Metrics(f), b = ours.Metrics(f);
    EXPECT_NEAR(a.Ascent, b.Ascent, 1e-6) << f.Name << " " << f.Size;
    EXPECT_NEAR(a.Descent, b.Descent, 1e-6) << f.Name << " " << f.Size;
    for (const std::string& t : textos)
      EXPECT_NEAR(qt.TextWidth(f, t), ours.TextWidth(f, t), 1e-6) << f.Name << " " << f.Size << " \"" << t << "\"";
  }
}

TEST(FontMeasurer, PictureSizesFromTheirHeaders) {
  TFontMeasurer m;
  // A 3x2 PNG header, a 5x7 GIF, a JPEG SOF0 of 4x9, a BMP of 6x8.
  static const char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0";
  static const char kGif[] = "GIF89a\x05\0\x07\0\0\0\0";
  static const char kJpg[] = "\xFF\xD8\xFF\xC0\0\x11\x08\0\x09\0\x04\x03\0\0\0\0\0";
  std::string png(kPng, sizeof kPng - 1), gif(kGif, sizeof kGif - 1), jpg(kJpg, sizeof kJpg - 1);
  std::string bmp(30, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 6;
  bmp[22] = 8;
  struct Caso {
    std::string bytes;
    int w, h;
  };
  for (const Caso& c : {Caso{png, 3, 2}, Caso{gif, 5, 7}, Caso{jpg, 4, 9}, Caso{bmp, 6, 8}}) {
    auto s = m.PictureSize(TPicture::FromEncoded(c.bytes));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->Width, c.w);
    EXPECT_EQ(s->Height, c.h);
  }
  EXPECT_FALSE(m.PictureSize(TPicture::FromEncoded("not an image")).has_value());
  EXPECT_FALSE(m.PictureSize(TPicture::FromEncoded(std::string("\xFF\xD8\xFF", 3))).has_value());
}

}  // namespace
}  // namespace fisc::report
