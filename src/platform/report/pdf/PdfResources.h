#pragma once
// What the pages of one document share: its fonts (each subset once, at the
// end) and its pictures (each written once, however many pages show it),
// listed in one resource dictionary every page points to.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/report/ReportPicture.h"
#include "platform/report/pdf/PdfFile.h"
#include "platform/report/pdf/PdfFontResource.h"

namespace fisc::report {

// Turns an encoded picture the writer cannot read itself (PNG, GIF, BMP)
// into a bitmap; an empty picture when it cannot.
using TPictureDecoder = std::function<TPicture(const TPicture&)>;

class TPdfResources {
 public:
  TPdfResources(TPdfFile& file, int level, TPictureDecoder decoder);

  int Object() const { return object_; }

  TPdfFontResource& Font(const TFontFace& face);

  // The resource name of the picture ("Im1"), written on first use.
  // Throws EReportError when it cannot be read.
  const std::string& Image(const TPicture& picture);

  // Writes the fonts and the dictionary; call once, after the last page.
  void Finish();

 private:
  void WriteBitmap(int object, int width, int height, const std::vector<uint32_t>& argb, bool smooth);

  TPdfFile& file_;
  int level_;
  TPictureDecoder decoder_;
  int object_;
  std::vector<std::unique_ptr<TPdfFontResource>> fonts_;
  const TFontFace* lastFace_ = nullptr;
  TPdfFontResource* lastFont_ = nullptr;
  struct TImageEntry {
    TPicture Keep;  // holds the key's data alive
    std::string Name;
    int Object;
  };
  std::unordered_map<const void*, TImageEntry> images_;
};

}  // namespace fisc::report
