set(FUZZ_DEPS plat_window)
