set(TEST_DEPS plat_profile plat_fs)
cmake_language(DEFER CALL add_dependencies test_platform_profile profile)
