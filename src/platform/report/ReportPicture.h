#pragma once
// A picture a report prints: either the bytes of an image file (PNG, JPEG,
// BMP, GIF: decoded by the backend) or a raw ARGB bitmap built in memory
// (a QR Code drawn one pixel per module). Copies share the data, so the
// template, its per-preparation working copy and every prepared page can
// hold the same logo without duplicating it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fisc::report {

class TPicture {
 public:
  TPicture() = default;  // empty: prints nothing

  // The bytes of an image file, kept as they are.
  static TPicture FromEncoded(std::string bytes);

  // A width x height bitmap, row-major, each pixel 0xAARRGGBB. Throws
  // EReportError when the sizes are not positive or do not match the data.
  static TPicture FromPixels(int width, int height, std::vector<uint32_t> argb);

  // Reads an image file. Throws EReportError "Não foi possível carregar a
  // imagem \"<path>\"." when it cannot be read or is empty.
  static TPicture LoadFromFile(const std::string& path);

  bool Empty() const { return !data_; }
  bool IsEncoded() const { return data_ && data_->Width == 0; }
  const std::string& Encoded() const;              // empty unless IsEncoded()
  int PixelWidth() const { return data_ ? data_->Width : 0; }    // 0 for encoded
  int PixelHeight() const { return data_ ? data_->Height : 0; }  // 0 for encoded
  const std::vector<uint32_t>& Pixels() const;     // empty unless a bitmap
  // The file LoadFromFile read, for messages about the picture; empty
  // for pictures built from bytes or pixels.
  const std::string& Source() const;

  // Identity of the shared data; backends may cache decoded images by it.
  const void* Key() const { return data_.get(); }

 private:
  struct Data {
    std::string Encoded;
    std::string Source;
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace fisc::report
