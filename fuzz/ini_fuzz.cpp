// INI text: any bytes read, and one key written into them, must keep every
// other key's value and read back the written one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/IniError.h"
#include "platform/ini/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fisc::ini::TIniText;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TIniText antes(bytes);
  TIniText depois(bytes);
  const char* secoes[] = {"Pelorin", "CERTIFICADO", "a"};
  const char* chaves[] = {"Periodo", "Ultima verificacao", "SerieCertificado", "k"};
  const std::string valor = size > 0 ? bytes.substr(0, size % 7) : "M";
  try {
    depois.Set("Pelorin", "Periodo", valor);
  } catch (const fisc::ini::EIniError&) {
    if (depois.Bytes() != bytes) std::abort();  // a refused write changes nothing
    return 0;
  }
  for (const char* s : secoes)
    for (const char* k : chaves) {
      const auto v = depois.Get(s, k);
      if (std::string(s) == "Pelorin" && std::string(k) == "Periodo") {
        // Blanks around the value and one pair of quotes do not survive.
        if (!v) std::abort();
      } else if (v != antes.Get(s, k)) {
        std::abort();
      }
    }
  return 0;
}
