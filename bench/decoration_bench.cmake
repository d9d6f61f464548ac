set(BENCH_DEPS app fpk_writer)
