// Test controls of the file layer: every operation that changes a folder is numbered, so a test
// can end the changes after operation k (as if the process had died there) or make the next
// write of a named file fail.
#pragma once

#include <cstdint>
#include <string>

namespace plat::fs_testing {

// Operations that changed a folder since the last reset: a replaced file put in place, a
// rename, a delete, a link.
uint64_t operation_count();
// Lets k more operations happen; every later one fails without touching the folder.
void stop_after(uint64_t k);
// The next replaced file whose name (without folder) is `name` fails to write; its target stays.
void fail_next_write(const std::string& name);
// Counting from 0, no stop, no armed failure.
void reset();

}  // namespace plat::fs_testing
