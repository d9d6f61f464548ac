set(BENCH_DEPS plat_font)
