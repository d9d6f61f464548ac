set(BENCH_DEPS app)
