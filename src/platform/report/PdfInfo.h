#pragma once
// Document information (author, title, ...) of a PDF file. Qt's PDF writer
// only sets the title and creator and always names itself as producer, so
// the export adds the full information afterwards as an incremental update:
// a new Info dictionary appended to the file, the original bytes untouched.
#include <string>

namespace fisc::report {

struct TPdfDocumentInfo {
  std::string Title, Author, Subject, Keywords, Creator, Producer;  // UTF-8
  std::string CreationDate;  // PDF date "D:YYYYMMDDHHmmSS", empty for none
};

// Appends the update to the PDF at `path`. Throws EReportError when the
// file cannot be read or written or its trailer is not understood.
void WritePdfDocumentInfo(const std::string& path, const TPdfDocumentInfo& info);

}  // namespace fisc::report
