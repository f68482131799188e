// The one way a file name is written into a message.
#pragma once

#include <string>
#include <string_view>

namespace bastidy {

// `name` as messages show it.
std::string ShownName(std::string_view name);

}  // namespace bastidy
