pkg_check_modules(BENCH_KG_PNG REQUIRED IMPORTED_TARGET libpng)
set(BENCH_DEPS foundation PkgConfig::BENCH_KG_PNG)
