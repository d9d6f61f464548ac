set(FUZZ_DEPS plat_input)
