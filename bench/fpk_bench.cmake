find_package(ZLIB REQUIRED)
set(BENCH_DEPS foundation fpk_writer ZLIB::ZLIB)
