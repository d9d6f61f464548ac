set(FUZZ_DEPS media_graphics)
