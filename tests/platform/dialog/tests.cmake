set(TEST_DEPS plat_dialog plat_input plat_text plat_time)
