// The one way a name is put into a message.
#pragma once

#include <string>
#include <string_view>

namespace bastidy {

std::string ShownName(std::string_view name);

}  // namespace bastidy
