#pragma once
// The database sizes the speed figures are given at, each a median of five runs. The databases
// are made under /tmp and deleted at the end of the run.
#include <benchmark/benchmark.h>

namespace lq::bench {

// 10,000, 50,000 and 200,000 sentences, in milliseconds, five repetitions reported as aggregates.
inline void AtThreeSizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// 10,000, 200,000 and 1,000,000 sentences (the figures that grow with the table: start-up, the
// first step, the statistics), in milliseconds, five repetitions reported as aggregates.
inline void AtStartupSizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace lq::bench
