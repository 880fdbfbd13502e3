#pragma once
// Sizes and kinds of encoded pictures read from their headers, without
// decoding them: PNG, JPEG, GIF and BMP.
#include <optional>
#include <string_view>

namespace fisc::report {

struct TImageHeader {
  enum TKind { ikPng, ikJpeg, ikGif, ikBmp } Kind = ikPng;
  int Width = 0, Height = 0;
  int Components = 0;  // JPEG: 1 gray, 3 RGB, 4 CMYK; 0 when not known
};

std::optional<TImageHeader> ReadImageHeader(std::string_view bytes);

}  // namespace fisc::report
