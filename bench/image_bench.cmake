pkg_check_modules(BENCH_IMAGE_PNG REQUIRED IMPORTED_TARGET libpng)
set(BENCH_DEPS plat_image PkgConfig::BENCH_IMAGE_PNG)
