set(FUZZ_DEPS plat_profile)
