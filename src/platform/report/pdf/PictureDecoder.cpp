#include "platform/report/pdf/PictureDecoder.h"

#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportTypes.h"
#include "platform/report/pdf/ImageHeader.h"

namespace fisc::report {

namespace {

// The largest bitmap decoded, as Qt's reader limits it: a logo never comes
// near, a forged header asking for gigabytes fails cleanly.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

[[noreturn]] void Recusar(const TPicture& p, const std::string& motivo) {
  const std::string nome = p.Source().empty() ? "uma imagem do relatório" : "a imagem \"" + p.Source() + "\"";
  throw EReportError("Não foi possível gravar " + nome + " no PDF: " + motivo + ".");
}

void ConferirTamanho(const TPicture& p, uint64_t largura, uint64_t altura) {
  if (largura == 0 || altura == 0 || largura > kMaxPixels || altura > kMaxPixels ||
      largura * altura > kMaxPixels)
    Recusar(p, "dimensões inválidas ou grandes demais (" + std::to_string(largura) + " x " +
                   std::to_string(altura) + " pixels)");
}

TPicture Png(const TPicture& p) {
  const std::string& bytes = p.Encoded();
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
    Recusar(p, std::string("PNG inválido (") + img.message + ")");
  // libpng holds the stream until finish_read or png_image_free.
  struct TLiberar {
    png_image& img;
    ~TLiberar() { png_image_free(&img); }
  } liberar{img};
  ConferirTamanho(p, img.width, img.height);
  img.format = PNG_FORMAT_RGBA;
  // Left uninitialised: a forged header over a few bytes of data fails
  // before libpng has written (and the system has given) much of it.
  const size_t tamanho = PNG_IMAGE_SIZE(img);
  const auto rgba = std::make_unique_for_overwrite<unsigned char[]>(tamanho);
  if (!png_image_finish_read(&img, nullptr, rgba.get(), 0, nullptr))
    Recusar(p, std::string("PNG inválido (") + img.message + ")");
  std::vector<uint32_t> argb(tamanho / 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    const unsigned char* px = &rgba[i * 4];
    argb[i] = (uint32_t{px[3]} << 24) | (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
  }
  return TPicture::FromPixels(static_cast<int>(img.width), static_cast<int>(img.height), std::move(argb));
}

// --- BMP ---------------------------------------------------------------------

uint32_t Le(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// One channel of a bit-field pixel scaled to 0..255.
uint32_t Canal(uint32_t pixel, uint32_t mascara) {
  if (mascara == 0) return 0;
  int desloc = 0;
  while (((mascara >> desloc) & 1u) == 0) ++desloc;
  const uint32_t bits = mascara >> desloc;
  const uint32_t v = (pixel & mascara) >> desloc;
  return bits == 0xFF ? v : static_cast<uint32_t>((uint64_t{v} * 255 + bits / 2) / bits);
}

TPicture Bmp(const TPicture& p) {
  const std::string_view b = p.Encoded();
  auto invalido = [&] { Recusar(p, "BMP inválido ou truncado"); };
  if (b.size() < 26) invalido();
  const uint32_t inicio = Le(b, 10, 4), cabecalho = Le(b, 14, 4);
  if (cabecalho < 12 || 14ull + cabecalho > b.size()) invalido();
  int64_t largura, altura;
  uint32_t bpp, compressao = 0, cores = 0;
  if (cabecalho == 12) {  // the OS/2 header: 16-bit sizes, 3-byte palette entries
    largura = Le(b, 18, 2);
    altura = static_cast<int16_t>(Le(b, 20, 2));
    bpp = Le(b, 24, 2);
  } else {
    if (cabecalho < 40) invalido();
    largura = static_cast<int32_t>(Le(b, 18, 4));
    altura = static_cast<int32_t>(Le(b, 22, 4));
    bpp = Le(b, 28, 2);
    compressao = Le(b, 30, 4);
    cores = Le(b, 46, 4);
  }
  const bool deCimaParaBaixo = altura < 0;
  if (altura < 0) altura = -altura;
  if (largura <= 0 || altura <= 0) invalido();
  ConferirTamanho(p, static_cast<uint64_t>(largura), static_cast<uint64_t>(altura));

  uint32_t mr = 0x00FF0000, mg = 0x0000FF00, mb = 0x000000FF, ma = 0;
  if (bpp == 16) mr = 0x7C00, mg = 0x03E0, mb = 0x001F;
  if (compressao == 3 && (bpp == 16 || bpp == 32)) {  // bit fields: after a 40-byte header, or inside a larger one
    if (14ull + 40 + 12 > b.size()) invalido();
    mr = Le(b, 54, 4), mg = Le(b, 58, 4), mb = Le(b, 62, 4);
    ma = cabecalho >= 56 && 14ull + 56 <= b.size() ? Le(b, 66, 4) : 0;
  } else if (compressao != 0) {
    Recusar(p, "BMP compactado não é suportado (use PNG, JPEG ou BMP sem compressão)");
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Recusar(p, "BMP de " + std::to_string(bpp) + " bits por pixel não é suportado");

  // The palette follows the header (and the masks of a 40-byte header).
  std::vector<uint32_t> paleta;
  if (bpp <= 8) {
    const size_t entrada = cabecalho == 12 ? 3 : 4;
    size_t n = cores == 0 || cores > (1u << bpp) ? (1u << bpp) : cores;
    const size_t em = 14 + cabecalho;
    if (em + n * entrada > b.size()) invalido();
    for (size_t i = 0; i < n; ++i)
      paleta.push_back(0xFF000000u | Le(b, em + i * entrada, 3));
  }

  const uint64_t w = static_cast<uint64_t>(largura), h = static_cast<uint64_t>(altura);
  const uint64_t linha = (w * bpp + 31) / 32 * 4;
  if (inicio > b.size() || linha * h > b.size() - inicio) invalido();
  std::vector<uint32_t> argb(w * h);
  for (uint64_t y = 0; y < h; ++y) {
    const size_t origem = inicio + static_cast<size_t>((deCimaParaBaixo ? y : h - 1 - y) * linha);
    uint32_t* destino = &argb[static_cast<size_t>(y * w)];
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t px;
      if (bpp <= 8) {
        const size_t bit = static_cast<size_t>(x * bpp);
        const uint32_t byte = static_cast<unsigned char>(b[origem + bit / 8]);
        const uint32_t indice = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        px = indice < paleta.size() ? paleta[indice] : 0xFF000000u;
      } else {
        const uint32_t v = Le(b, origem + static_cast<size_t>(x * bpp / 8), bpp / 8);
        const uint32_t alfa = ma ? Canal(v, ma) : 0xFF;
        px = (alfa << 24) | (Canal(v, mr) << 16) | (Canal(v, mg) << 8) | Canal(v, mb);
      }
      destino[x] = px;
    }
  }
  return TPicture::FromPixels(static_cast<int>(w), static_cast<int>(h), std::move(argb));
}

}  // namespace

TPicture DecodePicture(const TPicture& picture) {
  if (!picture.IsEncoded()) return picture;
  const std::optional<TImageHeader> h = ReadImageHeader(picture.Encoded());
  if (!h) {
    if (picture.Encoded().compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return Png(picture);
    if (picture.Encoded().compare(0, 2, "BM") == 0) return Bmp(picture);  // says what is wrong with it
    Recusar(picture, "formato de imagem desconhecido (use PNG, JPEG ou BMP)");
  }
  switch (h->Kind) {
    case TImageHeader::ikPng:
      return Png(picture);
    case TImageHeader::ikBmp:
      return Bmp(picture);
    case TImageHeader::ikGif:
      Recusar(picture, "imagens GIF não são suportadas nesta gravação de PDF (use PNG, JPEG ou BMP)");
    case TImageHeader::ikJpeg:
      break;
  }
  // The writer embeds gray and RGB JPEG as they are; only the others come here.
  if (h->Components == 4)
    Recusar(picture, "JPEG em CMYK não é suportado nesta gravação de PDF (use JPEG em RGB, PNG ou BMP)");
  Recusar(picture, "JPEG de " + std::to_string(h->Components) +
                       " componentes de cor não é suportado nesta gravação de PDF (use JPEG em RGB, PNG ou BMP)");
}

}  // namespace fisc::report
