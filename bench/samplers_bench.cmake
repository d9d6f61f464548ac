set(BENCH_DEPS plat_gpu)
