#pragma once
// Starts the loopback authority (autoridade.py) for a test and stops it at
// the end. The test PKI is made once per test program, in a temporary
// folder, by gerar_pki.sh.
//
//   if (!AutoridadeLocal::Disponivel()) GTEST_SKIP() << "sem python3/openssl";
//   AutoridadeLocal aut(pasta_docs);                 // or {"--falha", "html"}
//   pedido.Url = aut.Url("/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
//   pedido.CaFiles = {AutoridadeLocal::Pki() / "raiz.pem"};
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fisc::teste {

class AutoridadeLocal {
 public:
  static std::filesystem::path Raiz() { return FISC_PROJECT_ROOT; }

  // python3 and openssl are there and the PKI could be made.
  static bool Disponivel() { return !Pki().empty(); }

  static const std::filesystem::path& Pki() {
    static const std::filesystem::path pki = [] {
      std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                  ("fisc-pki-" + std::to_string(::getpid()));
      const std::string cmd = "command -v python3 >/dev/null && command -v openssl >/dev/null && '" +
                              (Raiz() / "tests/authority/gerar_pki.sh").string() + "' '" +
                              dir.string() + "' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) return std::filesystem::path();
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("fisc-pki-" + std::to_string(::getpid())),
                                    ec);
      });
      return dir;
    }();
    return pki;
  }

  // pki: a folder with raiz.pem, servidor.pem and servidor.key (and
  // intermediaria.pem when the server's chain has one); default Pki().
  explicit AutoridadeLocal(const std::filesystem::path& docs, std::vector<std::string> extras = {},
                           std::filesystem::path pki = {}) {
    if (pki.empty()) pki = Pki();
    std::vector<std::string> args = {"python3", (Raiz() / "tests/authority/autoridade.py").string(),
                                     "--pki", pki.string(), "--docs", docs.string()};
    args.insert(args.end(), extras.begin(), extras.end());
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork");
    if (FPid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    FILE* saida = ::fdopen(fds[0], "r");
    char linha[64] = {};
    const bool leu = saida != nullptr && std::fgets(linha, sizeof linha, saida) != nullptr;
    if (saida != nullptr) std::fclose(saida);
    if (!leu || std::sscanf(linha, "PORTA %d", &FPorta) != 1) {
      Parar();
      throw std::runtime_error("a autoridade local não iniciou");
    }
  }
  ~AutoridadeLocal() { Parar(); }
  AutoridadeLocal(const AutoridadeLocal&) = delete;
  AutoridadeLocal& operator=(const AutoridadeLocal&) = delete;

  int Porta() const { return FPorta; }
  std::string Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(FPorta) + caminho;
  }

 private:
  void Parar() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      int st = 0;
      ::waitpid(FPid, &st, 0);
      FPid = -1;
    }
  }
  pid_t FPid = -1;
  int FPorta = 0;
};

}  // namespace fisc::teste
