#include <chrono>
#include <thread>

#include "platform/console_backend.h"

namespace bastidy {

namespace {

// Stands in before a real backend is installed: no keys, no mouse, a real
// clock, nothing shown.
class HeadlessBackend final : public ConsoleBackend {
 public:
  int VideoMode() override { return 3; }
  bool MouseAvailable() override { return false; }
  void SetPointerVisible(bool) override {}
  std::string TakeKey() override { return {}; }
  MouseReport ReadMouse() override { return {}; }
  std::uint32_t Ticks() override {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Working in double keeps the fraction of the rate until the final cut: 1000 ms gives 18,
    // 10000 ms gives 182.
    return static_cast<std::uint32_t>(static_cast<double>(ms) * 18.20648193359375 / 1000.0);
  }
  void WaitForInput(int milliseconds) override { Pause(milliseconds); }
  void Pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void Flush() override {}
  bool InterruptRequested() override { return false; }
};

HeadlessBackend headless;
ConsoleBackend* current = &headless;

}  // namespace

ConsoleBackend& Backend() {
  return *current;
}

void SetBackend(ConsoleBackend* backend) {
  current = backend ? backend : &headless;
}

}  // namespace bastidy
