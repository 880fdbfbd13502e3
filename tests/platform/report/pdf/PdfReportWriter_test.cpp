// The native PDF writer draws every kind of prepared item as Qt's writer
// does: text (fonts, styles, clipping, rotation, underline), lines of every
// style, fills, bitmaps and image files. Both writers export the same page;
// the page images must match and the file must be sound.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/ComparaPaginas.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/report/pdf/PdfReportWriter.h"
#include "platform/report/qt/PdfExport.h"

namespace fisc::report {
namespace {

namespace fs = std::filesystem;
using testing::BlocosDiferentes;
using testing::HaveTool;
using testing::LerPgm;
using testing::Quoted;
using testing::RunCommand;
using testing::TestDir;

// Makes a text item holding a single run. Clipping is off, yet Clip is still filled with a box 100
// wide and 8 tall that starts 5 above y, so y = 20 gives 15 to 23. Callers that set Clipped or
// Angle put their own box there. The font is complete before it is copied into the shared const
// object, which cannot be changed afterwards.
TTextItem Texto(const char* fonte, double tamanho, double x, double y, std::string_view texto, bool negrito = false,
                TColor cor = clBlack, bool italico = false, bool sublinhado = false) {
  TTextItem t;
  TFont f;
  f.Name = fonte;
  f.Size = tamanho;
  f.Bold = negrito;
  f.Color = cor;
  f.Italic = italico;
  f.Underline = sublinhado;
  t.Font = std::make_shared<const TFont>(f);
  t.Runs.push_back(TTextRun{x, y, texto});
  t.Clipped = false;
  t.Clip = TRectMM{x, y - 5, 100, 8};
  return t;
}

// Red grows with x and green with y, so a flipped or shifted picture shows in the page image. The
// division is by w, not w - 1: at w = 64 the last column gets 63 * 255 / 64 = 251.
std::string Png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  // The length is passed because PNG data holds zero bytes, where a plain C string would end.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

TPreparedReport Pagina() {
  TPreparedReport r;
  TPreparedPage& p = r.AddPage(210, 297);
  p.Items.push_back(TRectItem{TRectMM{10, 10, 90, 20}, TColor{230, 230, 230, 255}});
  p.Items.push_back(Texto("Arial", 12, 12, 20, "Fundo cinza, AVENIDA São João", true));
  TTextItem cortado = Texto("Times New Roman", 14, 12, 45, "Texto que passa da caixa e é cortado nela");
  cortado.Clipped = true;
  // The box spans x 10 to 50 and the text starts at 12, so most of the sentence falls outside it.
  cortado.Clip = TRectMM{10, 38, 40, 10};
  p.Items.push_back(cortado);
  TTextItem girado = Texto("Arial", 30, 40, 150, "GIRADO 45", false, TColor{200, 30, 30, 255});
  girado.Angle = 45;
  girado.Clip = TRectMM{40, 141, 80, 8};  // turns around (80, 145)
  p.Items.push_back(girado);
  p.Items.push_back(Texto("Courier New", 10, 120, 20, "sublinhado", false, clBlack, true, true));
  // Both runs belong to one item and share its font; the second sits 4 lower.
  TTextItem linhas = Texto("Arial", 8, 120, 40, "primeira linha");
  linhas.Runs.push_back(TTextRun{120, 44, "segunda linha"});
  p.Items.push_back(linhas);
  // Values 0, 1 and 2 are cast to styles, at y 200, 208 and 216. A style with another value is not
  // drawn here.
  for (int s = 0; s < 3; ++s)
    p.Items.push_back(TLineItem{10, 200.0 + s * 8, 190, 200.0 + s * 8, 1.5, TColor{0, 0, 160, 255}, TLineStyle(s)});
  // Thinner than a pixel: at the 100 dpi used below, one pixel is 0.254 mm.
  p.Items.push_back(TLineItem{10, 230, 10, 280, 0.1, clBlack, lsSolid});
  // Bars 0.6 wide every 1.3 leave gaps of 0.7, from x = 20 to 45.3.
  for (int i = 0; i < 20; ++i)
    p.Items.push_back(TRectItem{TRectMM{20.0 + i * 1.3, 240, 0.6, 15}, clBlack});
  std::vector<uint32_t> qr(21 * 21);
  // i * 7 % 3 equals i % 3, and the width 21 is a multiple of 3, so every row starts black and
  // columns 0, 3, 6 and so on form stripes.
  for (size_t i = 0; i < qr.size(); ++i) qr[i] = (i * 7 % 3) ? 0xFFFFFFFFu : 0xFF000000u;
  p.Items.push_back(TPictureItem{TRectMM{120, 230, 30, 30}, TRectMM{120, 230, 30, 30},
                                 TPicture::FromPixels(21, 21, std::move(qr))});
  // A picture larger than its box shows only the box.
  p.Items.push_back(TPictureItem{TRectMM{160, 230, 40, 30}, TRectMM{165, 235, 25, 20},
                                 TPicture::FromEncoded(Png(64, 48))});
  return r;
}

// One options object serves both exports, so only the file name, the writer and the title differ
// between them.
TEST(PdfReportWriter, EveryItemKindDrawnAsQtDrawsIt) {
  for (const char* t : {"pdftoppm", "pdftotext", "qpdf"})
    if (!HaveTool(t)) GTEST_SKIP() << "sem " << t;
  const fs::path dir = TestDir("pdf_writer_items");
  const TPreparedReport r = Pagina();
  TPdfExportOptions o;
  o.FileName = (dir / "qt.pdf").string();
  o.NativeWriter = false;
  ASSERT_TRUE(ExportToPdf(r, o));
  o.FileName = (dir / "nativo.pdf").string();
  o.NativeWriter = true;
  o.Title = "Título";
  ASSERT_TRUE(ExportToPdf(r, o));

  // qpdf exits with 0 only when it has neither errors nor warnings.
  auto check = RunCommand("qpdf --check " + Quoted(dir / "nativo.pdf"));
  EXPECT_EQ(check.Status, 0) << check.Output;
  auto texto = RunCommand("pdftotext " + Quoted(dir / "nativo.pdf") + " -").Output;
  for (const char* s : {"Fundo cinza, AVENIDA São João", "sublinhado", "primeira linha", "segunda linha"})
    EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
  auto info = RunCommand("pdfinfo " + Quoted(dir / "nativo.pdf")).Output;
  EXPECT_NE(info.find("Título"), std::string::npos) << info;

  // pdftoppm adds the page number to the prefix, hence qt-1.pgm below.
  ASSERT_EQ(RunCommand("pdftoppm -r 100 -gray " + Quoted(dir / "qt.pdf") + " " + Quoted(dir / "qt")).Status, 0);
  ASSERT_EQ(RunCommand("pdftoppm -r 100 -gray " + Quoted(dir / "nativo.pdf") + " " + Quoted(dir / "nativo")).Status, 0);
  EXPECT_LT(BlocosDiferentes(LerPgm(dir / "qt-1.pgm"), LerPgm(dir / "nativo-1.pgm")), 0.002);
  // The files stay for inspection after a failure or when the variable is set.
  if (!HasFailure() && !std::getenv("FISC_MANTER_SAIDA")) fs::remove_all(dir);
}

// The picture is built outside EXPECT_THROW, so the refusal has to come from the writer and not
// from FromEncoded.
TEST(PdfReportWriter, UnreadablePictureIsAnErrorNotABrokenFile) {
  TPreparedReport r;
  r.AddPage(210, 297).Items.push_back(
      TPictureItem{TRectMM{0, 0, 10, 10}, TRectMM{0, 0, 10, 10}, TPicture::FromEncoded("não é imagem")});
  TFontCatalog fontes;
  EXPECT_THROW(WriteReportPdf(r, fontes, TPdfWriteOptions{}), EReportError);
}

}  // namespace
}  // namespace fisc::report
