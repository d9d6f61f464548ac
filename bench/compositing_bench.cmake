# pixman is the peer library of this benchmark only; nothing else links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
set(BENCH_DEPS plat_gpu PkgConfig::PIXMAN)
