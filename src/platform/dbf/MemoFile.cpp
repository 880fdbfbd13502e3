#include "platform/dbf/MemoFile.h"

#include "platform/dbf/Bytes.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFormat.h"

namespace fisc::dbf {

namespace f = format;

MemoFile::MemoFile(const std::filesystem::path& path, bool writable) : file_(path, writable) {
  const std::string head = file_.ReadAt(0, f::kMemoHeaderSize);
  if (head.size() < 8) throw EDbfError("Arquivo de memo truncado: " + path.string());
  blockSize_ = bytes::Be16(head, f::kOffMemoBlockSize);
  if (blockSize_ == 0) throw EDbfError("Arquivo de memo inválido (bloco 0): " + path.string());
}

std::string MemoFile::Read(std::uint32_t block) const {
  const std::uint64_t at = std::uint64_t{block} * blockSize_;
  const std::uint64_t size = file_.Size();
  const std::string head = file_.ReadAt(at, f::kMemoBlockHeaderSize);
  if (block == 0 || head.size() < f::kMemoBlockHeaderSize)
    throw EDbfError("Memo " + std::to_string(block) + " fora do arquivo " + file_.Path().string());
  const std::uint32_t len = bytes::Be32(head, 4);
  if (at + f::kMemoBlockHeaderSize + len > size)
    throw EDbfError("Memo " + std::to_string(block) + " truncado no arquivo " +
                    file_.Path().string());
  return file_.ReadAt(at + f::kMemoBlockHeaderSize, len);
}

std::uint32_t MemoFile::Append(std::string_view data) {
  const std::string head = file_.ReadAt(0, 8);
  if (head.size() < 8) throw EDbfError("Arquivo de memo truncado: " + file_.Path().string());
  std::uint64_t next = bytes::Be32(head, f::kOffMemoNextFree);
  // Never write over the header or past what the file holds.
  const std::uint64_t minBlock = (f::kMemoHeaderSize + blockSize_ - 1) / blockSize_;
  const std::uint64_t endBlock = (file_.Size() + blockSize_ - 1) / blockSize_;
  if (next < minBlock) next = minBlock;
  if (next < endBlock) next = endBlock;
  std::string block(f::kMemoBlockHeaderSize, '\0');
  bytes::PutBe32(block, 0, f::kMemoTypeText);
  bytes::PutBe32(block, 4, static_cast<std::uint32_t>(data.size()));
  block.append(data);
  const std::uint64_t blocks = (block.size() + blockSize_ - 1) / blockSize_;
  block.resize(static_cast<std::size_t>(blocks * blockSize_), '\0');
  if (next + blocks > 0xFFFFFFFFull) throw EDbfError("Arquivo de memo cheio: " + file_.Path().string());
  file_.WriteAt(next * blockSize_, block);
  file_.Sync();
  std::string newHead(4, '\0');
  bytes::PutBe32(newHead, 0, static_cast<std::uint32_t>(next + blocks));
  file_.WriteAt(f::kOffMemoNextFree, newHead);
  return static_cast<std::uint32_t>(next);
}

}  // namespace fisc::dbf
