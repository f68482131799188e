// Runs numbered tasks on several threads and hands their results on in
// their order, each as soon as it and all before it are done.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bastidy {

// What a task printed, kept until its turn comes.
struct TaskOutput {
  std::string out;
  std::string err;
  int status = 0;
};

// Calls work(i) for every i below `count` on up to `threads` threads (the
// calling thread among them when `threads` is 1), and deliver(i, output)
// on the calling thread for i = 0, 1, 2 ... in that order. Work on several
// threads gives each an equal share of the cores for the scans it starts
// (see SetThreadBudget).
void RunInOrder(size_t count, int threads, const std::function<TaskOutput(size_t)>& work,
                const std::function<void(size_t, TaskOutput&)>& deliver);

}  // namespace bastidy
