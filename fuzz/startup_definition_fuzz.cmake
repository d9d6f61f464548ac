set(FUZZ_DEPS app fpk_writer)
