set(FUZZ_DEPS testenv_game fpk_writer)
