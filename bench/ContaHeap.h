#pragma once
// Counts the C++ heap of a benchmark program: every operator new and delete
// (strings, vectors, the objects of the invoice, the prepared pages, the
// PDF being written), in the bytes malloc really gives each block. Memory C
// libraries take with malloc themselves (HarfBuzz, zlib, FreeType) is not
// counted. Include in one file of the program only: it replaces the global
// operators.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace conta_heap {

inline std::atomic<size_t> emUso{0};  // bytes in use now
inline std::atomic<size_t> pico{0};   // most bytes in use since Reiniciar

// From now on the peak counts from what is in use now.
inline void Reiniciar() { pico.store(emUso.load()); }
inline size_t EmUso() { return emUso.load(); }
inline size_t Pico() { return pico.load(); }

inline void Tomou(void* p) {
  const size_t agora = emUso.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t maior = pico.load(std::memory_order_relaxed);
  while (agora > maior && !pico.compare_exchange_weak(maior, agora, std::memory_order_relaxed)) {
  }
}

inline void Devolveu(void* p) { emUso.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed); }

}  // namespace conta_heap

// The array, sized and nothrow forms of the library call these two.
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  conta_heap::Tomou(p);
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  conta_heap::Devolveu(p);
  std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }
