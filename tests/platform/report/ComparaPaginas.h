#pragma once
// Page images compared as a reader sees them: grey PGM pages from pdftoppm,
// judged by blocks so that anti-aliasing differences do not count.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fisc::report::testing {

struct TImagem {
  int W = 0, H = 0;
  std::vector<unsigned char> Px;
};

// A binary PGM as pdftoppm -gray writes it.
inline TImagem LerPgm(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string magic;
  int maxv = 0;
  TImagem img;
  in >> magic >> img.W >> img.H >> maxv;
  in.get();
  img.Px.resize(static_cast<size_t>(img.W) * static_cast<size_t>(img.H));
  in.read(reinterpret_cast<char*>(img.Px.data()), static_cast<std::streamsize>(img.Px.size()));
  return img;
}

// Sum of the 4x4 block of `img` at (bx, by), moved by (dx, dy) pixels; the
// block read past the border counts as white.
inline int SomaBloco(const TImagem& img, int bx, int by, int dx, int dy) {
  int soma = 0;
  for (int y = by + dy; y < by + dy + 4; ++y)
    for (int x = bx + dx; x < bx + dx + 4; ++x) {
      if (x < 0 || y < 0 || x >= img.W || y >= img.H) {
        soma += 255;
        continue;
      }
      soma += img.Px[static_cast<size_t>(y) * static_cast<size_t>(img.W) + static_cast<size_t>(x)];
    }
  return soma;
}

// Share of 4x4 blocks whose mean grey differs by more than 48 of 255 from
// the other page's, the other page's block also taken one pixel off in each
// direction: anti-aliasing of an edge moved by a fraction of a pixel, or a
// line that lies on a pixel boundary snapped to the neighbouring row by the
// rasterizer, stays below it; a missing word, line or box does not.
inline double BlocosDiferentes(const TImagem& a, const TImagem& b) {
  if (a.W != b.W || a.H != b.H || a.W == 0) return 1;
  int total = 0, diferentes = 0;
  for (int by = 0; by + 4 <= a.H; by += 4)
    for (int bx = 0; bx + 4 <= a.W; bx += 4) {
      ++total;
      const int sa = SomaBloco(a, bx, by, 0, 0);
      bool igual = false;
      for (int dy = -1; dy <= 1 && !igual; ++dy)
        for (int dx = -1; dx <= 1 && !igual; ++dx)
          igual = std::abs(sa - SomaBloco(b, bx, by, dx, dy)) <= 48 * 16;
      if (!igual) ++diferentes;
    }
  return total ? static_cast<double>(diferentes) / total : 1;
}

}  // namespace fisc::report::testing
