set(BENCH_DEPS plat_movie)
