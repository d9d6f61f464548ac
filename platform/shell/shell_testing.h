// Test controls of the shell layer: fixed user and host names instead of the system's.
#pragma once

#include <optional>
#include <string>

namespace plat {

// A value replaces what user_name() / host_name() report (bytes as given); nullopt restores the
// system's answer.
void set_user_name_for_testing(std::optional<std::string> name);
void set_host_name_for_testing(std::optional<std::string> name);

}  // namespace plat
