#pragma once
// The invoices the DANFE benchmarks run on: the real invoice of 41 items
// from ../shared/reference and ones made from it with more items (its items
// repeated in order and renumbered, everything else as it stands - as the
// peers' make_synth.py makes the file they are timed on).
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nota_sintetica {

inline std::string Ler(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The source's items repeated in order up to `itens`, renumbered.
inline std::string Sintetica(const std::string& fonte, int itens) {
  static const std::regex det(R"(<det nItem="\d+">[\s\S]*?</det>)");
  std::vector<std::string> corpos;
  size_t inicio = std::string::npos, fim = 0, fimPrimeiro = 0, inicioSegundo = 0;
  for (auto it = std::sregex_iterator(fonte.begin(), fonte.end(), det); it != std::sregex_iterator(); ++it) {
    const size_t pos = static_cast<size_t>(it->position());
    if (inicio == std::string::npos) {
      inicio = pos;
      fimPrimeiro = pos + static_cast<size_t>(it->length());
    } else if (corpos.size() == 1) {
      inicioSegundo = pos;
    }
    fim = pos + static_cast<size_t>(it->length());
    corpos.push_back(it->str());
  }
  if (corpos.empty()) return fonte;
  const std::string sep = corpos.size() > 1 ? fonte.substr(fimPrimeiro, inicioSegundo - fimPrimeiro) : "\n";
  std::string out = fonte.substr(0, inicio);
  for (int i = 0; i < itens; ++i) {
    if (i) out += sep;
    const std::string& corpo = corpos[static_cast<size_t>(i) % corpos.size()];
    out += "<det nItem=\"" + std::to_string(i + 1) + "\">" + corpo.substr(corpo.find('>') + 1);
  }
  return out + fonte.substr(fim);
}

// The reference invoice with `itens` items; empty when ../shared is absent.
inline std::string Nota(int itens) {
  const std::filesystem::path ref =
      std::filesystem::path(FISC_PROJECT_ROOT) / ".." / "shared" / "reference" / "nfe" / "nfe_v4.00_41itens_7dup.xml";
  if (!std::filesystem::exists(ref)) return {};
  std::string n = Ler(ref);
  return itens == 41 ? n : Sintetica(n, itens);
}

}  // namespace nota_sintetica
