#include "platform/dbf/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dbf/DbfError.h"

namespace fisc::dbf {

namespace {
[[noreturn]] void Fail(const std::filesystem::path& path, const char* what) {
  throw EDbfError(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}
}  // namespace

File::File(const std::filesystem::path& path, bool writable) : path_(path), writable_(writable) {
  fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) Fail(path, "Não foi possível abrir o arquivo");
}

File::File(File&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), writable_(other.writable_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    writable_ = other.writable_;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(path_, "Erro ao consultar o arquivo");
  return static_cast<std::uint64_t>(st.st_size);
}

std::string File::ReadAt(std::uint64_t offset, std::size_t size) const {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, out.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path_, "Erro de leitura no arquivo");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void File::WriteAt(std::uint64_t offset, std::string_view data) {
  std::size_t put = 0;
  while (put < data.size()) {
    const ssize_t n =
        ::pwrite(fd_, data.data() + put, data.size() - put, static_cast<off_t>(offset + put));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path_, "Erro de gravação no arquivo");
    }
    put += static_cast<std::size_t>(n);
  }
}

void File::Truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail(path_, "Erro ao truncar o arquivo");
}

void File::Sync() {
  if (::fsync(fd_) != 0) Fail(path_, "Erro ao gravar em disco o arquivo");
}

void File::LockExclusive() {
  struct flock fl {};
  fl.l_type = writable_ ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  while (::fcntl(fd_, F_SETLKW, &fl) != 0) {
    if (errno != EINTR) Fail(path_, "Não foi possível bloquear o arquivo");
  }
}

void File::Unlock() {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd_, F_SETLK, &fl);
}

}  // namespace fisc::dbf
