#include "platform/report/pdf/ImageHeader.h"

#include <cstdint>
#include <cstdlib>

namespace fisc::report {

namespace {

uint32_t Be16(std::string_view b, size_t i) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << 8) | static_cast<unsigned char>(b[i + 1]);
}
uint32_t Be32(std::string_view b, size_t i) { return (Be16(b, i) << 16) | Be16(b, i + 2); }
uint32_t Le16(std::string_view b, size_t i) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[i + 1])) << 8) | static_cast<unsigned char>(b[i]);
}
int32_t Le32(std::string_view b, size_t i) { return static_cast<int32_t>((Le16(b, i + 2) << 16) | Le16(b, i)); }

std::optional<TImageHeader> Jpeg(std::string_view b) {
  size_t i = 2;
  while (i + 9 < b.size()) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(b[i + 1]);
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    size_t len = Be16(b, i + 2);
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      TImageHeader h{TImageHeader::ikJpeg, static_cast<int>(Be16(b, i + 7)), static_cast<int>(Be16(b, i + 5)),
                     static_cast<unsigned char>(b[i + 9])};
      if (h.Width <= 0 || h.Height <= 0) return std::nullopt;
      return h;
    }
    i += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TImageHeader> ReadImageHeader(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
    TImageHeader h{TImageHeader::ikPng, static_cast<int>(Be32(b, 16)), static_cast<int>(Be32(b, 20)), 0};
    if (h.Width > 0 && h.Height > 0) return h;
    return std::nullopt;
  }
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
    return Jpeg(b);
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    TImageHeader h{TImageHeader::ikGif, static_cast<int>(Le16(b, 6)), static_cast<int>(Le16(b, 8)), 0};
    if (h.Width > 0 && h.Height > 0) return h;
    return std::nullopt;
  }
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // A negative height means rows from the top; the most negative one has
    // no positive twin and is no picture.
    const int32_t w = Le32(b, 18);
    const int64_t h = std::abs(static_cast<int64_t>(Le32(b, 22)));
    if (w > 0 && h > 0 && h <= INT32_MAX) return TImageHeader{TImageHeader::ikBmp, w, static_cast<int>(h), 0};
  }
  return std::nullopt;
}

}  // namespace fisc::report
