#include "text/output_sink.h"

#include <algorithm>

namespace bastidy {

void ComparingSink::Write(std::string_view bytes) {
  if (matching_ == written_) {
    // The bytes the expected text still has where these go.
    const std::string_view there =
        written_ < expected_.size() ? expected_.substr(written_, bytes.size()) : std::string_view();
    // A piece copied from the very place it would be compared with (in an
    // organized file, every procedure) is equal without reading it.
    if ((there.data() == bytes.data() && there.size() == bytes.size()) || there == bytes) {
      matching_ += bytes.size();
    } else {
      const auto parted = std::mismatch(there.begin(), there.end(), bytes.begin());
      matching_ += static_cast<uint64_t>(parted.first - there.begin());
    }
  }
  written_ += bytes.size();
}

}  // namespace bastidy
