set(BENCH_DEPS media_graphics)
