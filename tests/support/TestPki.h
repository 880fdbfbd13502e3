#pragma once
// The test PKI of scripts/test-pki.sh (see its header for the files), made
// once per build folder and shared by every test program. Header only, so
// any test target can use it.
//
//   const auto pki = fisc::testing::TestPki();
//   if (pki.empty()) GTEST_SKIP() << "openssl indisponível";
//   auto pfx = pki / "empresa1-legado.pfx";
//
// The build folder comes from FISC_BINARY_DIR and the script from
// FISC_PROJECT_ROOT (both defined for every test program).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fisc::testing {

inline std::filesystem::path TestPkiRoot() {
  return std::filesystem::path(FISC_BINARY_DIR) / "test-pki";
}

inline std::string RunTestPkiScript(const std::string& extra) {
  const std::string cmd = "bash '" + std::string(FISC_PROJECT_ROOT) + "/scripts/test-pki.sh' '" +
                          TestPkiRoot().string() + "' " + extra + " >/dev/null 2>&1";
  return cmd;
}

// The PKI folder; empty when it cannot be made (no openssl command).
inline std::filesystem::path TestPki() {
  static const std::filesystem::path dir = [] {
    int rc = std::system(RunTestPkiScript("").c_str());
    return rc == 0 ? TestPkiRoot() : std::filesystem::path();
  }();
  return dir;
}

// The SoftHSM2 token folder (softhsm2.conf, uri.txt, pin.txt, modulo.txt),
// with SOFTHSM2_CONF set for this process; empty when SoftHSM2 is not
// installed.
inline std::filesystem::path TestSoftHsm() {
  static const std::filesystem::path dir = [] {
    if (TestPki().empty()) return std::filesystem::path();
    int rc = std::system(RunTestPkiScript("--softhsm").c_str());
    if (rc != 0) return std::filesystem::path();
    std::filesystem::path s = TestPkiRoot() / "softhsm";
    ::setenv("SOFTHSM2_CONF", (s / "softhsm2.conf").c_str(), 1);
    return s;
  }();
  return dir;
}

inline std::string ReadTestFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace fisc::testing
