/*
 * Runs the same work on the calling thread and on up to the requested number of extra threads,
 * returning how many started.
 */
#include "platform/helper_threads.h"

#include <system_error>
#include <thread>
#include <vector>

namespace bastidy {

int RunWithHelpers(int helpers, const std::function<void()>& work,
                   const std::function<void()>& whileStarting) {
  std::vector<std::jthread> started;
  for (int i = 0; i < helpers; ++i) {
    try {
      started.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    }
    if (whileStarting) whileStarting();
  }
  work();
  // Taken before the clear, which empties the vector.
  const int count = static_cast<int>(started.size());
  started.clear();  // joins them
  return count;
}

}  // namespace bastidy
