#include "platform/ini/SubstituirArquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ini/IniError.h"

namespace fisc::ini {
namespace {

std::string Erro(const std::string& o_que, const std::string& path, int err) {
  return o_que + " " + path + ": " + std::strerror(err);
}

// Closes a descriptor when it goes out of scope.
class TDescritor {
 public:
  explicit TDescritor(int fd) : FFd(fd) {}
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  ~TDescritor() {
    if (FFd >= 0) ::close(FFd);
  }
  int Get() const { return FFd; }
  // Closes now and reports the result (close may be where a write fails).
  int Fechar() {
    const int r = ::close(FFd);
    FFd = -1;
    return r;
  }

 private:
  int FFd;
};

void EscreverTudo(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EIniError(Erro("Erro ao gravar", path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string NomeTemporario(const std::filesystem::path& alvo) {
  static std::atomic<unsigned> contador{0};
  return (alvo.parent_path() / ("." + alvo.filename().string() + ".tmp" +
                                std::to_string(::getpid()) + "-" +
                                std::to_string(contador.fetch_add(1))))
      .string();
}

}  // namespace

std::optional<std::string> LerArquivo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw EIniError(Erro("Erro ao abrir", path, errno));
  }
  TDescritor d(fd);
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EIniError(Erro("Erro ao ler", path, errno));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

void SubstituirArquivo(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path alvo(path);
  struct stat link{};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    alvo = fs::weakly_canonical(alvo, ec);
    if (ec) throw EIniError(Erro("Erro ao resolver", path, ec.value()));
  }
  const std::string tmp = NomeTemporario(alvo);

  struct stat antigo{};
  const bool existe = ::stat(alvo.c_str(), &antigo) == 0;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw EIniError(Erro("Erro ao criar", tmp, errno));
  TDescritor d(fd);
  try {
    if (existe) {
      if (::fchmod(fd, antigo.st_mode & 07777) != 0)
        throw EIniError(Erro("Erro ao ajustar permissões de", tmp, errno));
      // The owner is kept when we may; a plain user cannot give files away.
      [[maybe_unused]] const int r = ::fchown(fd, antigo.st_uid, antigo.st_gid);
    }
    EscreverTudo(fd, bytes, tmp);
    if (::fsync(fd) != 0) throw EIniError(Erro("Erro ao gravar", tmp, errno));
    if (d.Fechar() != 0) throw EIniError(Erro("Erro ao gravar", tmp, errno));
    if (::rename(tmp.c_str(), alvo.c_str()) != 0)
      throw EIniError(Erro("Erro ao substituir", alvo.string(), errno));
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  // The rename is done; flushing the folder makes it durable. A failure here
  // cannot undo it, so it is not reported.
  const fs::path pasta = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
  const int dfd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace fisc::ini
