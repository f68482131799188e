#include "text/shown_name.h"

namespace bastidy {

std::string ShownName(std::string_view name) {
  return std::string(name);
}

}  // namespace bastidy
