#pragma once
// Writing a PDF file safely, for every road that writes one: the file is
// written beside its final name, under a fresh name of its own, and moved
// over it only when complete, so a failure never leaves half a PDF or
// destroys an old one; a target that exists and is not a regular file is
// never replaced.
#include <string>

#include "platform/report/PreparedReport.h"
#include "platform/report/pdf/PdfExportOptions.h"
#include "platform/report/pdf/PdfResources.h"

namespace fisc::report {

// Throws EReportError when `fileName` is empty or names something (a
// device, a folder, a pipe) that is no PDF to replace.
void CheckPdfTarget(const std::string& fileName);

// The present moment as a PDF date, "D:YYYYMMDDHHmmSS".
std::string PdfCreationDate();

// The file being written, beside `destino`: a fresh name made with O_EXCL
// (so no existing file or symbolic link is ever opened through it), removed
// unless Commit() moved it over the target. Throws EReportError when it
// cannot be created.
class TArquivoParcial {
 public:
  explicit TArquivoParcial(const std::string& destino);
  ~TArquivoParcial();
  TArquivoParcial(const TArquivoParcial&) = delete;
  TArquivoParcial& operator=(const TArquivoParcial&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Writes all of `bytes` and flushes them to the disk. Throws EReportError
  // (a full disk too).
  void Write(const std::string& bytes);
  // Moves the finished file over the target. Throws EReportError.
  void Commit();

 private:
  std::string destino_;
  int fd_ = -1;
  std::string path_;
  bool mantido_ = false;
};

// The prepared pages through the report engine's own writer into
// options.FileName, with the document information of `options`. `decoder`
// reads the pictures the writer cannot (see TPdfWriteOptions). Returns false
// when there is no page (no file is written then). Throws EReportError when
// the file cannot be written, the target is not a regular file or a font or
// picture cannot be used.
bool ExportReportPdf(const TPreparedReport& report, const TPdfExportOptions& options, const TPictureDecoder& decoder);

}  // namespace fisc::report
