#pragma once
// Pictures the PDF writer cannot embed as they are, decoded without a
// toolkit: PNG (libpng) and uncompressed or bit-field BMP. Anything else
// (GIF, CMYK JPEG, compressed BMP, unknown bytes) is refused with a message
// that names the file and its format, never printed blank.
#include "platform/report/ReportPicture.h"

namespace fisc::report {

// The picture as a bitmap. Throws EReportError naming the picture's file
// (TPicture::Source) and format when it cannot be read.
TPicture DecodePicture(const TPicture& picture);

}  // namespace fisc::report
