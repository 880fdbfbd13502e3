#pragma once
// The memo file (.FPT) of a FoxPro table: a header with the next free block
// and the block size, then blocks holding a type, a length and the data.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dbf/File.h"

namespace fisc::dbf {

class MemoFile {
 public:
  MemoFile(const std::filesystem::path& path, bool writable);

  // The data of the memo starting at `block` (bytes as stored). A block
  // out of the file or a length past its end throws EDbfError.
  std::string Read(std::uint32_t block) const;
  // Writes a text memo at the end and returns its first block; the header's
  // next-free pointer moves after the data is written.
  std::uint32_t Append(std::string_view data);
  void Sync() { file_.Sync(); }
  File& Handle() { return file_; }

 private:
  File file_;
  std::uint32_t blockSize_ = 64;
};

}  // namespace fisc::dbf
