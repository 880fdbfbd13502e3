#include "platform/report/qt/PdfExport.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "nfe/base/DateTime.h"
#include "platform/report/qt/PagePainter.h"
#include "platform/report/PdfInfo.h"
#include "platform/report/qt/QtFonts.h"
#include "platform/report/ReportTypes.h"
#include "platform/report/qt/ReportUi.h"
#include "platform/report/pdf/PdfReportWriter.h"

namespace fisc::report {

namespace {

QPageLayout LayoutFor(const TPreparedPage& page) {
  QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::string PdfDate() {
  TDateTime now = fisc::Now();
  DateFields d = DecodeDate(now);
  TimeFields t = DecodeTime(now);
  char buf[32];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return buf;
}

// The file being written, beside the final one: a fresh name made with
// O_EXCL (so no existing file or symbolic link is ever opened through it),
// removed unless Keep() is called.
class TArquivoParcial {
 public:
  explicit TArquivoParcial(const std::string& destino) {
    namespace fs = std::filesystem;
    const fs::path alvo(destino);
    const fs::path pasta = alvo.parent_path().empty() ? fs::path(".") : alvo.parent_path();
    std::string modelo = (pasta / ("." + alvo.filename().string() + ".parcial.XXXXXX")).string();
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    fd_ = ::mkstemp(nome.data());
    if (fd_ < 0)
      throw EReportError("Não foi possível criar o arquivo PDF \"" + destino + "\": " + std::strerror(errno) + ".");
    path_ = nome.data();
    // mkstemp makes it private; the PDF gets the usual permissions.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    ::fchmod(fd_, 0666 & ~mascara);
  }
  ~TArquivoParcial() {
    if (fd_ >= 0) ::close(fd_);
    if (!mantido_) {
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
  }
  TArquivoParcial(const TArquivoParcial&) = delete;
  TArquivoParcial& operator=(const TArquivoParcial&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  void Keep() { mantido_ = true; }

 private:
  int fd_ = -1;
  std::string path_;
  bool mantido_ = false;
};

// Pictures only Qt reads (PNG, GIF, BMP), as bitmaps for the native writer.
TPicture DecodeWithQt(const TPicture& p) {
  const std::string& bytes = p.Encoded();
  QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  if (img.isNull()) return TPicture();
  img = img.convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> px(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    std::copy(line, line + img.width(), px.begin() + static_cast<std::ptrdiff_t>(y) * img.width());
  }
  return TPicture::FromPixels(img.width(), img.height(), std::move(px));
}

bool UseNativeWriter(const TPdfExportOptions& options) {
  const char* env = std::getenv("FISC_PDF_WRITER");
  if (env && std::string_view(env) == "qt") return false;
  return options.NativeWriter;
}

// The native writer's file, whole, into the partial file.
void WriteNative(const TPreparedReport& report, const TPdfExportOptions& options, const TArquivoParcial& parcial,
                 const std::string& fileName) {
  TPdfWriteOptions w;
  w.Info = TPdfDocumentInfo{options.Title,   options.Author,   options.Subject, options.Keywords,
                            options.Creator, options.Producer, PdfDate()};
  w.DecodePicture = DecodeWithQt;
  std::shared_ptr<const TFontCatalog> fonts = options.Fonts ? options.Fonts : std::make_shared<TFontCatalog>();
  const std::string bytes = WriteReportPdf(report, *fonts, w);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(parcial.Fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\": " + std::strerror(errno) + ".");
    done += static_cast<size_t>(n);
  }
  if (::fsync(parcial.Fd()) != 0)
    throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\": " + std::strerror(errno) + ".");
}

}  // namespace

bool ExportToPdf(const TPreparedReport& report, const TPdfExportOptions& options, QWidget* parent) {
  if (report.Empty()) return false;
  std::string fileName = options.FileName;
  if (options.ShowDialog && DisplayAvailable()) {
    QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar PDF"),
                                                  QString::fromStdString(fileName),
                                                  QStringLiteral("Arquivos PDF (*.pdf)"));
    if (chosen.isEmpty()) return false;
    fileName = chosen.toStdString();
  }
  if (fileName.empty()) throw EReportError("Nome do arquivo PDF não informado.");
  // The finished file replaces the target by renaming; a device, a folder
  // or a pipe under that name is no PDF to replace.
  std::error_code st;
  const auto tipo = std::filesystem::symlink_status(fileName, st).type();
  if (!st && tipo != std::filesystem::file_type::not_found && tipo != std::filesystem::file_type::regular &&
      tipo != std::filesystem::file_type::symlink)
    throw EReportError("O destino \"" + fileName + "\" existe e não é um arquivo comum: o PDF não foi gravado.");
  if (UseNativeWriter(options)) {
    TArquivoParcial parcial(fileName);
    WriteNative(report, options, parcial, fileName);
    std::error_code ec;
    std::filesystem::rename(parcial.Path(), fileName, ec);
    if (ec) throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\": " + ec.message() + ".");
    parcial.Keep();
    return true;
  }
  EnsureReportFonts();

  TArquivoParcial parcial(fileName);
  const std::string& partial = parcial.Path();
  {
    QFile arquivo;
    if (!arquivo.open(parcial.Fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
      throw EReportError("Não foi possível criar o arquivo PDF \"" + fileName + "\".");
    QPdfWriter writer(&arquivo);
    writer.setResolution(options.Resolution);
    writer.setTitle(QString::fromStdString(options.Title));
    writer.setCreator(QString::fromStdString(options.Creator));
    writer.setPageLayout(LayoutFor(report.Page(0)));
    QPainter painter;
    if (!painter.begin(&writer)) throw EReportError("Não foi possível criar o arquivo PDF \"" + fileName + "\".");
    for (int i = 0; i < report.PageCount(); ++i) {
      if (i > 0) {
        writer.setPageLayout(LayoutFor(report.Page(i)));
        writer.newPage();
      }
      PaintPage(painter, report.Page(i));
    }
    // A full disk shows here, or in the flush: never as a truncated PDF.
    const bool terminado = painter.end();
    if (!terminado || !arquivo.flush() || arquivo.error() != QFileDevice::NoError || ::fsync(parcial.Fd()) != 0)
      throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\": " +
                         arquivo.errorString().toStdString() + ".");
  }
  TPdfDocumentInfo info{options.Title,   options.Author,   options.Subject, options.Keywords,
                        options.Creator, options.Producer, PdfDate()};
  WritePdfDocumentInfo(partial, info);
  std::error_code ec;
  std::filesystem::rename(partial, fileName, ec);
  if (ec) throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\": " + ec.message() + ".");
  parcial.Keep();
  return true;
}

}  // namespace fisc::report
