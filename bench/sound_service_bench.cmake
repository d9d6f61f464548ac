# The voice and music archives are packed with the fpk tool; the smoke run uses a short piece of
# music so that its encoding stays quick.
set(BENCH_DEPS app)
cmake_language(DEFER CALL add_dependencies bench_sound_service fpk)
cmake_language(DEFER CALL set_tests_properties bench_sound_service_smoke PROPERTIES
               ENVIRONMENT QUILLON_BENCH_BGM_SECONDS=5)
