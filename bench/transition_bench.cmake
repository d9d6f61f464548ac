set(BENCH_DEPS scenario)
