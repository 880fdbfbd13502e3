#pragma once
// The one paint routine of the report: draws a prepared page with a
// QPainter, for the preview widget, the printer and the PDF writer alike.
#include <QPainter>

#include "platform/report/PreparedReport.h"

namespace fisc::report {

// Draws `page` with its top-left paper corner at the painter's origin,
// `zoom` times its natural size on the painter's device (1: a millimetre is
// a millimetre at the device's logical resolution). The painter's state is
// restored afterwards.
void PaintPage(QPainter& painter, const TPreparedPage& page, double zoom = 1.0);

}  // namespace fisc::report
