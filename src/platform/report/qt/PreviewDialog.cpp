#include "platform/report/qt/PreviewDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/report/qt/PagePainter.h"
#include "platform/report/ReportTypes.h"

namespace fisc::report {

namespace {

constexpr double kMinZoom = 0.1, kMaxZoom = 8.0;
constexpr int kPageGap = 12;  // pixels of grey around the page
const QColor kBackground(128, 128, 128);

const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
// Data of the zoom entries that are not a fixed factor.
constexpr double kFitWidth = -1, kFitPage = -2, kCustomZoom = -3;

}  // namespace

// ------------------------------------------------------------ TPageView

TPageView::TPageView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
}

void TPageView::SetPage(const TPreparedPage* page, double zoom) {
  page_ = page;
  zoom_ = zoom;
  setFixedSize(sizeHint());
  update();
}

QSize TPageView::sizeHint() const {
  if (!page_) return QSize(200, 200);
  double pxPerMM = zoom_ * logicalDpiX() / 25.4;
  return QSize(static_cast<int>(std::ceil(page_->Width * pxPerMM)) + 2 * kPageGap,
               static_cast<int>(std::ceil(page_->Height * pxPerMM)) + 2 * kPageGap);
}

void TPageView::paintEvent(QPaintEvent*) {
  if (!page_) return;
  QPainter p(this);
  double pxPerMM = zoom_ * logicalDpiX() / 25.4;
  QRectF paper(kPageGap, kPageGap, page_->Width * pxPerMM, page_->Height * pxPerMM);
  p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));  // shadow
  p.fillRect(paper, Qt::white);
  p.translate(kPageGap, kPageGap);
  p.setClipRect(QRectF(0, 0, paper.width(), paper.height()));
  PaintPage(p, *page_, zoom_);
}

// ------------------------------------------------------------ TPreviewDialog

TPreviewDialog::TPreviewDialog(const TPreparedReport& report, TPrintOptions printOptions,
                               TPdfExportOptions pdfOptions, QWidget* parent)
    : QDialog(parent),
      report_(report),
      printOptions_(std::move(printOptions)),
      pdfOptions_(std::move(pdfOptions)) {
  setWindowTitle(QStringLiteral("Visualização de impressão"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  resize(1000, 1000);

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Text is the tool tip; the part before "|" (if any) is the button label.
  auto add = [&](const QString& text, const QIcon& icon, const QKeySequence& key, auto slot) {
    QString label = text.section(QLatin1Char('|'), 0, 0), tip = text.section(QLatin1Char('|'), -1);
    QAction* a = bar->addAction(icon, label);
    a->setToolTip(tip);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(QStringLiteral("Imprimir"),
      QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_ComputerIcon)),
      QKeySequence::Print, &TPreviewDialog::Print);
  add(QStringLiteral("Exportar PDF"), style()->standardIcon(QStyle::SP_DialogSaveButton), QKeySequence::Save, &TPreviewDialog::ExportPdf);
  add(QStringLiteral("Página|Configurar página"), style()->standardIcon(QStyle::SP_FileDialogDetailedView), QKeySequence(),
      &TPreviewDialog::PageSetup);
  bar->addSeparator();
  add(QStringLiteral("|Primeira página"), style()->standardIcon(QStyle::SP_MediaSkipBackward), QKeySequence(Qt::CTRL | Qt::Key_Home),
      &TPreviewDialog::FirstPage);
  add(QStringLiteral("|Página anterior"), style()->standardIcon(QStyle::SP_MediaSeekBackward), QKeySequence(), &TPreviewDialog::PreviousPage);
  pageBox_ = new QSpinBox(bar);
  pageBox_->setRange(1, std::max(1, report_.PageCount()));
  pageBox_->setToolTip(QStringLiteral("Página"));
  bar->addWidget(pageBox_);
  pageLabel_ = new QLabel(bar);
  bar->addWidget(pageLabel_);
  connect(pageBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { SetPage(v - 1); });
  add(QStringLiteral("|Próxima página"), style()->standardIcon(QStyle::SP_MediaSeekForward), QKeySequence(), &TPreviewDialog::NextPage);
  add(QStringLiteral("|Última página"), style()->standardIcon(QStyle::SP_MediaSkipForward), QKeySequence(Qt::CTRL | Qt::Key_End),
      &TPreviewDialog::LastPage);
  bar->addSeparator();
  add(QStringLiteral("|Diminuir zoom"), style()->standardIcon(QStyle::SP_ArrowDown), QKeySequence::ZoomOut, &TPreviewDialog::ZoomOut);
  zoomBox_ = new QComboBox(bar);
  for (double z : kZoomSteps) zoomBox_->addItem(QStringLiteral("%1 %").arg(static_cast<int>(z * 100)), z);
  zoomBox_->addItem(QStringLiteral("Largura da página"), kFitWidth);
  zoomBox_->addItem(QStringLiteral("Página inteira"), kFitPage);
  zoomBox_->setToolTip(QStringLiteral("Zoom"));
  bar->addWidget(zoomBox_);
  connect(zoomBox_, qOverload<int>(&QComboBox::activated), this, &TPreviewDialog::ZoomChosen);
  add(QStringLiteral("|Aumentar zoom"), style()->standardIcon(QStyle::SP_ArrowUp), QKeySequence::ZoomIn, &TPreviewDialog::ZoomIn);
  bar->addSeparator();
  add(QStringLiteral("Fechar"), style()->standardIcon(QStyle::SP_DialogCloseButton), QKeySequence(), &QDialog::reject);

  view_ = new TPageView;
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The same grey around the page whatever the window's size.
  QPalette grey = scroll_->viewport()->palette();
  grey.setColor(QPalette::Window, kBackground);
  scroll_->viewport()->setPalette(grey);
  scroll_->viewport()->setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(scroll_, 1);

  Refresh();
}

TPreviewDialog::~TPreviewDialog() = default;

void TPreviewDialog::SetPage(int index) {
  int clamped = std::clamp(index, 0, std::max(0, PageCount() - 1));
  if (clamped == page_) return;
  page_ = clamped;
  Refresh();
  scroll_->verticalScrollBar()->setValue(0);
}

void TPreviewDialog::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  Refresh();
}

void TPreviewDialog::FitWidth() {
  if (report_.Empty()) return;
  double pxPerMM = view_->logicalDpiX() / 25.4;
  double avail = scroll_->viewport()->width() - 2 * kPageGap;
  SetZoom(avail / (report_.Page(page_).Width * pxPerMM));
}

void TPreviewDialog::FitPage() {
  if (report_.Empty()) return;
  double pxPerMM = view_->logicalDpiX() / 25.4;
  const TPreparedPage& p = report_.Page(page_);
  double zw = (scroll_->viewport()->width() - 2 * kPageGap) / (p.Width * pxPerMM);
  double zh = (scroll_->viewport()->height() - 2 * kPageGap) / (p.Height * pxPerMM);
  SetZoom(std::min(zw, zh));
}

void TPreviewDialog::ZoomChosen(int index) {
  double z = zoomBox_->itemData(index).toDouble();
  if (z == kFitWidth) FitWidth();
  else if (z == kFitPage) FitPage();
  else if (z > 0) SetZoom(z);
}

void TPreviewDialog::Refresh() {
  const TPreparedPage* page = report_.Empty() ? nullptr : &report_.Page(page_);
  view_->SetPage(page, zoom_);
  QSignalBlocker block(pageBox_);
  pageBox_->setValue(page_ + 1);
  pageLabel_->setText(QStringLiteral(" de %1 ").arg(PageCount()));
  QSignalBlocker blockZoom(zoomBox_);
  int match = zoomBox_->findData(zoom_);
  if (match < 0) {
    // A zoom between the steps shows in an extra entry of its own.
    match = zoomBox_->findData(kCustomZoom);
    if (match < 0) {
      zoomBox_->insertItem(0, QString(), kCustomZoom);
      match = 0;
    }
    zoomBox_->setItemText(match, QStringLiteral("%1 %").arg(std::lround(zoom_ * 100)));
  }
  zoomBox_->setCurrentIndex(match);
}

void TPreviewDialog::Print() {
  try {
    PrintReport(report_, printOptions_, printerSetUp_ ? printer_.get() : nullptr, this);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QStringLiteral("Imprimir"), QString::fromUtf8(e.what()));
  }
}

void TPreviewDialog::ExportPdf() {
  TPdfExportOptions options = pdfOptions_;
  options.ShowDialog = true;
  try {
    ExportToPdf(report_, options, this);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QStringLiteral("Exportar PDF"), QString::fromUtf8(e.what()));
  }
}

void TPreviewDialog::PageSetup() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.setWindowTitle(QStringLiteral("Configurar página"));
  if (dialog.exec() == QDialog::Accepted) printerSetUp_ = true;
}

void TPreviewDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); return;
    case Qt::Key_PageUp: PreviousPage(); return;
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace fisc::report
