// Pictures decoded without the toolkit: PNG and BMP give the pixels Qt's
// readers give; every picture that cannot be read is refused with a message
// naming its file and format, and the export then writes nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/ReportTestSupport.h"
#include "platform/report/ReportTypes.h"
#include "platform/report/pdf/PdfFileExport.h"
#include "platform/report/pdf/PictureDecoder.h"

namespace fisc::report {
namespace {

namespace fs = std::filesystem;
using testing::HaveTool;
using testing::Quoted;
using testing::RunCommand;
using testing::TestDir;

// A picture with colour, gray, transparency and odd sizes (rows padded).
QImage Amostra(QImage::Format formato, int w = 7, int h = 5) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x + y) % 2 ? 40 : 220, x == 0 ? 90 : 255));
  return img.convertToFormat(formato);
}

std::string Salvar(const QImage& img, const char* formato) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, formato)) << formato;
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void Le16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// A BMP with a version 4 header (108 bytes): `bpp` bits, `compressao`, the
// masks of bit-field pictures, `altura` negative for rows stored top down.
std::string Bmp(int32_t largura, int32_t altura, uint32_t bpp, uint32_t compressao, const std::string& pixels,
                std::vector<uint32_t> mascaras = {}) {
  std::string h;
  h += "BM";
  Le32(h, static_cast<uint32_t>(14 + 108 + pixels.size()));
  Le32(h, 0);
  Le32(h, 14 + 108);
  Le32(h, 108);
  Le32(h, static_cast<uint32_t>(largura));
  Le32(h, static_cast<uint32_t>(altura));
  Le16(h, 1);
  Le16(h, bpp);
  Le32(h, compressao);
  Le32(h, static_cast<uint32_t>(pixels.size()));
  for (int i = 0; i < 4; ++i) Le32(h, i < 2 ? 2835 : 0);
  mascaras.resize(4);
  for (uint32_t m : mascaras) Le32(h, m);
  Le32(h, 0x73524742);  // "sRGB"
  h += std::string(48, '\0');  // end points and gamma, unused with sRGB
  return h + pixels;
}

// 2 x 2, top down, bit fields with alpha in the top byte.
std::string Bmp32ComAlfa() {
  std::string px;
  for (uint32_t v : {0xFFFF0000u, 0x8000FF00u, 0x400000FFu, 0x00FFFFFFu}) Le32(px, v);
  return Bmp(2, -2, 32, 3, px, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
}

std::vector<uint32_t> PixelsDoQt(const std::string& bytes) {
  QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  img = img.convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> px;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) px.push_back(img.pixel(x, y));
  return px;
}

TEST(PictureDecoder, PngAndBmpGiveThePixelsQtReads) {
  const struct {
    const char* caso;
    std::string bytes;
  } casos[] = {
      {"PNG RGBA", Salvar(Amostra(QImage::Format_ARGB32), "PNG")},
      {"PNG RGB", Salvar(Amostra(QImage::Format_RGB32), "PNG")},
      {"PNG cinza", Salvar(Amostra(QImage::Format_Grayscale8), "PNG")},
      {"PNG paleta", Salvar(Amostra(QImage::Format_Indexed8), "PNG")},
      {"PNG 1 bit", Salvar(Amostra(QImage::Format_Mono, 13, 3), "PNG")},
      {"BMP 24 bits", Salvar(Amostra(QImage::Format_RGB32), "BMP")},
      {"BMP paleta", Salvar(Amostra(QImage::Format_Indexed8), "BMP")},
      {"BMP 1 bit", Salvar(Amostra(QImage::Format_Mono, 13, 3), "BMP")},
      {"BMP 32 bits com alfa, de cima para baixo", Bmp32ComAlfa()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const TPicture p = DecodePicture(TPicture::FromEncoded(c.bytes));
    ASSERT_FALSE(p.IsEncoded());
    const std::vector<uint32_t> qt = PixelsDoQt(c.bytes);
    ASSERT_EQ(p.Pixels().size(), qt.size());
    for (size_t i = 0; i < qt.size(); ++i) {
      // Qt keeps no colour under a fully transparent pixel.
      if ((qt[i] >> 24) == 0 && (p.Pixels()[i] >> 24) == 0) continue;
      ASSERT_EQ(p.Pixels()[i], qt[i]) << "pixel " << i;
    }
  }
}

// The bytes of a picture each reader refuses.
struct Recusada {
  const char* arquivo;
  std::string bytes;
  const char* motivo;  // part of the message
};

std::vector<Recusada> Recusadas() {
  const std::string png = Salvar(Amostra(QImage::Format_RGB32, 40, 30), "PNG");
  const std::string bmp = Salvar(Amostra(QImage::Format_RGB32), "BMP");
  // A JPEG start of frame with four components (CMYK).
  std::string cmyk("\xFF\xD8\xFF\xC0\x00\x14\x08\x00\x10\x00\x10\x04", 12);
  cmyk += std::string(20, '\x11');
  return {
      {"logo.gif", std::string("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13) + std::string(20, '\0'), "GIF"},
      {"logo-cmyk.jpg", cmyk, "CMYK"},
      {"logo-rle.bmp", Bmp(2, 2, 8, 1, std::string(8, '\0')), "BMP compactado"},
      {"cortado.bmp", bmp.substr(0, bmp.size() / 2), "BMP inválido"},
      {"altura-impossivel.bmp", Bmp(2, INT32_MIN, 24, 0, std::string(8, '\0')), "grandes demais"},
      {"so-o-comeco.bmp", "BM\x10", "BMP inválido"},
      {"enorme.bmp", Bmp(100000, 100000, 24, 0, std::string(16, '\0')), "grandes demais"},
      {"cortado.png", png.substr(0, png.size() / 2), "PNG inválido"},
      {"logo.tif", std::string("II*\0qualquer coisa", 18), "formato de imagem desconhecido"},
  };
}

TEST(PictureDecoder, UnreadablePicturesAreRefusedByFileAndFormat) {
  const fs::path dir = TestDir("picture_decoder");
  for (const Recusada& c : Recusadas()) {
    SCOPED_TRACE(c.arquivo);
    const fs::path arquivo = dir / c.arquivo;
    std::ofstream(arquivo, std::ios::binary) << c.bytes;
    try {
      DecodePicture(TPicture::LoadFromFile(arquivo.string()));
      ADD_FAILURE() << "aceita";
    } catch (const EReportError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("\"" + arquivo.string() + "\""), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.motivo), std::string::npos) << msg;
    }
  }
  // Bytes that came from no file still say which format failed.
  try {
    DecodePicture(TPicture::FromEncoded(Recusadas().front().bytes));
    ADD_FAILURE() << "aceita";
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find("uma imagem do relatório no PDF: imagens GIF"), std::string::npos)
        << e.what();
  }
  fs::remove_all(dir);
}

// The toolkit-free export: a PNG goes into the file; a picture it cannot read
// writes nothing and leaves the old file as it was.
TEST(PictureDecoder, TheExportWritesAPngAndNeverHalfAFileForAnUnreadablePicture) {
  const fs::path dir = TestDir("picture_export");
  auto relatorio = [](TPicture p) {
    TPreparedReport r;
    r.AddPage(210, 297).Items.push_back(TPictureItem{TRectMM{10, 10, 40, 30}, TRectMM{10, 10, 40, 30}, p});
    return r;
  };
  TPdfExportOptions o;
  o.FileName = (dir / "logo.pdf").string();
  ASSERT_TRUE(ExportReportPdf(relatorio(TPicture::FromEncoded(Salvar(Amostra(QImage::Format_ARGB32), "PNG"))), o,
                              DecodePicture));
  if (HaveTool("pdfimages")) {
    auto imagens = RunCommand("pdfimages -list " + Quoted(o.FileName));
    EXPECT_NE(imagens.Output.find(" rgb "), std::string::npos) << imagens.Output;
    EXPECT_NE(imagens.Output.find(" smask "), std::string::npos) << "transparency kept\n" << imagens.Output;
  }
  const auto tamanho = fs::file_size(o.FileName);

  const fs::path gif = dir / "logo.gif";
  std::ofstream(gif, std::ios::binary) << Recusadas().front().bytes;
  EXPECT_THROW(ExportReportPdf(relatorio(TPicture::LoadFromFile(gif.string())), o, DecodePicture), EReportError);
  EXPECT_EQ(fs::file_size(o.FileName), tamanho) << "the earlier PDF stays";
  int arquivos = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++arquivos;
  EXPECT_EQ(arquivos, 2) << "no partial file left behind";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fisc::report
