set(BENCH_DEPS plat_image)
