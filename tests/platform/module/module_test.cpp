// Libraries bound at run time: only an absolute path loads one, so neither the loader's search
// path nor the current folder can choose it.
#include "platform/module/module.h"

#include <gtest/gtest.h>

namespace {

TEST(Module, OnlyAnAbsolutePathLoads) {
  // Each of these the loader itself would find.
  for (const char* path : {"libc.so.6", "./libc.so.6", "lib/libc.so.6", ""})
    EXPECT_EQ(plat::load_module(path), nullptr) << path;
  EXPECT_EQ(plat::load_module("/nonexistent/libnothing.so"), nullptr);
  EXPECT_EQ(plat::module_symbol(nullptr, "malloc"), nullptr);
  plat::free_module(nullptr);
}

}  // namespace
