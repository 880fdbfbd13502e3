#pragma once
// The main() of benchmarks that compare against pugixml on megabyte-sized
// texts. Both sides allocate a few megabytes per run; with glibc's default,
// self-adjusting thresholds such blocks come and go as fresh mappings, and a
// run then measures the kernel zeroing pages (which costs more than the code
// on a virtual machine) in amounts that depend on the allocation history.
// Keeping freed memory in the heap times each side on warm memory.
#include <malloc.h>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  // 32 MiB is the largest mapping threshold glibc accepts.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1)
    return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
