set(FUZZ_DEPS scenario fpk_writer)
