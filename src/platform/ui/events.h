#pragma once

#include <functional>
#include <vector>

namespace ui {

// Long work yields to the event loop after each step, so that progress stays live and
// Cancel works. Work that must reach the disk before the user can act (pending database
// writes) registers a hook that runs before every yield.
class EventLoop {
 public:
  using Hook = std::function<void()>;

  void addBeforeYield(Hook hook);
  void doEvents();

 private:
  std::vector<Hook> beforeYield_;
};

// The wait cursor for as long as the guard lives; nothing without a screen.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool active_ = false;
};

}  // namespace ui
