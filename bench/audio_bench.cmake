set(BENCH_DEPS plat_audio)
