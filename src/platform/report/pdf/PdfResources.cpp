#include "platform/report/pdf/PdfResources.h"

#include "platform/report/ReportTypes.h"
#include "platform/report/pdf/ImageHeader.h"

namespace fisc::report {

TPdfResources::TPdfResources(TPdfFile& file, int level, TPictureDecoder decoder)
    : file_(file), level_(level), decoder_(std::move(decoder)), object_(file.Reserve()) {}

TPdfFontResource& TPdfResources::Font(const TFontFace& face) {
  if (lastFace_ == &face) return *lastFont_;
  TPdfFontResource* found = nullptr;
  for (auto& f : fonts_)
    if (&f->Face() == &face) found = f.get();
  if (!found) {
    fonts_.push_back(
        std::make_unique<TPdfFontResource>(face, file_.Reserve(), "F" + std::to_string(fonts_.size() + 1)));
    found = fonts_.back().get();
  }
  lastFace_ = &face;
  lastFont_ = found;
  return *found;
}

const std::string& TPdfResources::Image(const TPicture& picture) {
  auto it = images_.find(picture.Key());
  if (it != images_.end()) return it->second.Name;
  const int object = file_.Reserve();
  if (!picture.IsEncoded()) {
    // Bitmaps built in memory (QR Codes) keep sharp modules.
    WriteBitmap(object, picture.PixelWidth(), picture.PixelHeight(), picture.Pixels(), false);
  } else {
    const std::string& bytes = picture.Encoded();
    std::optional<TImageHeader> h = ReadImageHeader(bytes);
    if (h && h->Kind == TImageHeader::ikJpeg && (h->Components == 1 || h->Components == 3)) {
      std::string dict = "/Type/XObject/Subtype/Image/Width ";
      AppendInt(dict, h->Width);
      dict += "/Height ";
      AppendInt(dict, h->Height);
      dict += h->Components == 1 ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB";
      dict += "/BitsPerComponent 8/Interpolate true/Filter/DCTDecode";
      file_.WriteStream(object, dict, bytes, 0);
    } else {
      TPicture decoded = decoder_ ? decoder_(picture) : TPicture();
      if (decoded.Empty() || decoded.IsEncoded())
        throw EReportError("Não foi possível ler uma imagem do relatório para o PDF.");
      WriteBitmap(object, decoded.PixelWidth(), decoded.PixelHeight(), decoded.Pixels(), true);
    }
  }
  TImageEntry img{picture, "Im" + std::to_string(images_.size() + 1), object};
  return images_.emplace(picture.Key(), std::move(img)).first->second.Name;
}

void TPdfResources::WriteBitmap(int object, int width, int height, const std::vector<uint32_t>& argb, bool smooth) {
  bool gray = true, opaque = true;
  for (uint32_t p : argb) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    gray = gray && r == g && g == b;
    opaque = opaque && (p >> 24) == 0xFF;
  }
  std::string samples, alpha;
  samples.reserve(argb.size() * (gray ? 1 : 3));
  for (uint32_t p : argb) {
    samples += static_cast<char>((p >> 16) & 0xFF);
    if (!gray) {
      samples += static_cast<char>((p >> 8) & 0xFF);
      samples += static_cast<char>(p & 0xFF);
    }
    if (!opaque) alpha += static_cast<char>((p >> 24) & 0xFF);
  }
  auto sizeDict = [&] {
    std::string d = "/Type/XObject/Subtype/Image/Width ";
    AppendInt(d, width);
    d += "/Height ";
    AppendInt(d, height);
    d += "/BitsPerComponent 8";
    if (smooth) d += "/Interpolate true";
    return d;
  };
  std::string dict = sizeDict() + (gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
  if (!opaque) {
    const int mask = file_.Reserve();
    file_.WriteStream(mask, sizeDict() + "/ColorSpace/DeviceGray", alpha, level_ > 0 ? level_ : 6);
    dict += "/SMask ";
    AppendInt(dict, mask);
    dict += " 0 R";
  }
  file_.WriteStream(object, dict, samples, level_ > 0 ? level_ : 6);
}

void TPdfResources::Finish() {
  for (const auto& f : fonts_) f->Write(file_, level_);
  std::string& o = file_.BeginObject(object_);
  o += "<</ProcSet[/PDF/Text/ImageB/ImageC]";
  if (!fonts_.empty()) {
    o += "/Font<<";
    for (const auto& f : fonts_) {
      o += "/" + f->Name() + " ";
      AppendInt(o, f->Object());
      o += " 0 R";
    }
    o += ">>";
  }
  if (!images_.empty()) {
    o += "/XObject<<";
    for (const auto& [key, img] : images_) {
      o += "/" + img.Name + " ";
      AppendInt(o, img.Object);
      o += " 0 R";
    }
    o += ">>";
  }
  o += ">>";
  file_.EndObject();
}

}  // namespace fisc::report
