set(FUZZ_DEPS plat_image)
