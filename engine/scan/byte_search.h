// A fast search for what the end test looks for in every line of every
// procedure body: the word "end " (letters in any case, then a blank), or a
// double quote, after which the line's code is no longer its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bastidy {

// The first position at or after `from` where "end " starts or a '"'
// stands, or npos. Sixteen positions are tested at a time.
size_t FindEndWordOrQuote(std::string_view text, size_t from = 0);

}  // namespace bastidy
