#pragma once
// The bytes of a PDF file being written: numbered objects in any order, a
// cross-reference table and trailer at the end. Also the small formatting
// helpers every part of the writer shares.
#include <string>
#include <string_view>
#include <vector>

namespace fisc::report {

// Appends `v` with at most `decimals` decimals, no trailing zeros, no
// exponent ("12.5", "-0.03", "210").
void AppendNumber(std::string& out, double v, int decimals = 2);
void AppendInt(std::string& out, long long v);

// A PDF text string for the document information: UTF-16BE with a byte
// order mark, in hex.
std::string PdfTextString(std::string_view utf8);

// zlib (FlateDecode) compression of `data` at `level`.
std::string Deflate(std::string_view data, int level);

class TPdfFile {
 public:
  TPdfFile();

  // Reserves an object number; its object may be written later.
  int Reserve();

  // Starts object `n` ("n 0 obj") at the current end of the file; the
  // caller writes its body into Out() and calls EndObject().
  std::string& BeginObject(int n);
  void EndObject();

  // Writes object `n` as a stream: `dict` holds the entries beside
  // /Length (and /Filter when `level` > 0, the data then compressed).
  void WriteStream(int n, std::string_view dict, std::string_view data, int level);

  std::string& Out() { return out_; }

  // Cross-reference table and trailer; returns the finished file.
  std::string Finish(int catalog, int info);

 private:
  std::string out_;
  std::vector<size_t> offsets_;  // by object number; 0 = not written
};

}  // namespace fisc::report
