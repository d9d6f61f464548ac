# The install folder is packed with the fpk tool.
set(BENCH_DEPS app)
cmake_language(DEFER CALL add_dependencies bench_tables fpk)
