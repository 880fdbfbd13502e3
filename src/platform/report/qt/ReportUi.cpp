#include "platform/report/qt/ReportUi.h"

#include <QApplication>
#include <QGuiApplication>

namespace fisc::report {

bool DisplayAvailable() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
         platform != QLatin1String("minimalegl") && !platform.isEmpty();
}

TPrepareProgress::TPrepareProgress(TReport& report, bool enabled, QWidget* parent)
    : report_(report), saved_(report.OnProgress) {
  if (!enabled || !DisplayAvailable()) return;
  dialog_ = new QProgressDialog(QStringLiteral("Preparando o relatório..."), QStringLiteral("Cancelar"), 0, 0,
                                parent);
  dialog_->setWindowTitle(QStringLiteral("Relatório"));
  dialog_->setMinimumDuration(0);
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->show();
  QCoreApplication::processEvents();
  report_.OnProgress = [this](int page) {
    if (saved_ && !saved_(page)) return false;
    if (!dialog_) return true;
    dialog_->setLabelText(QStringLiteral("Preparando o relatório: página %1").arg(page));
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
  };
}

TPrepareProgress::~TPrepareProgress() {
  report_.OnProgress = saved_;
  delete dialog_.data();
}

}  // namespace fisc::report
