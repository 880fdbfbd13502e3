#pragma once
// Windows the engine may show: only with a display. Batch runs and tests use
// QT_QPA_PLATFORM=offscreen (or minimal), where no window may block waiting
// for a user who is not there.
#include <QPointer>
#include <QProgressDialog>
#include <functional>

#include "platform/report/Report.h"

class QWidget;

namespace fisc::report {

// True when a QApplication runs on a platform with a screen a user sees.
bool DisplayAvailable();

// While alive and enabled, shows a small window counting the pages being
// prepared, with a button that cancels the preparation. Does nothing
// without a display.
class TPrepareProgress {
 public:
  TPrepareProgress(TReport& report, bool enabled, QWidget* parent = nullptr);
  ~TPrepareProgress();
  TPrepareProgress(const TPrepareProgress&) = delete;
  TPrepareProgress& operator=(const TPrepareProgress&) = delete;

 private:
  TReport& report_;
  std::function<bool(int)> saved_;
  QPointer<QProgressDialog> dialog_;
};

}  // namespace fisc::report
