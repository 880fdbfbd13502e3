// Logo files come from the user's settings: whatever their bytes, decoding
// them for the PDF either gives a bitmap of the size it claims or refuses
// them with EReportError, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/report/ReportTypes.h"
#include "platform/report/pdf/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fisc::report;
  try {
    const TPicture p = DecodePicture(TPicture::FromEncoded(std::string(reinterpret_cast<const char*>(data), size)));
    if (!p.Empty() && p.Pixels().size() != static_cast<size_t>(p.PixelWidth()) * static_cast<size_t>(p.PixelHeight()))
      std::abort();
  } catch (const EReportError&) {
  }
  return 0;
}
