// The DSP layers need no framework: the plain benchmark main.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
