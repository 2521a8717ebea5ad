#pragma once

#include "support/fake_clock.h"

#include "ui/msgbox.h"

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace vqmtest {

// Base of the tool's tests: a fresh process state whose program folder is a temporary
// folder, a fake clock standing at kStart, and a responder that records every box and
// answers from `answers` (the default button when none is left).
class VqmTest : public ::testing::Test {
 protected:
  static const QDateTime kStart;  // Wednesday 2024-05-15 10:00:00

  void SetUp() override;
  void TearDown() override;

  QString appPath() const { return dir_.path(); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  int beeps() const;
  // The state of a new start of the program on the same files: a fresh process state with
  // this test's folder, settings store, clock, stand-ins and box answers.
  void newProcess();

  FakeClock* clock = nullptr;  // owned by the process state
  std::vector<ui::Box> boxes;
  std::deque<int> answers;

 private:
  void prepareState(std::unique_ptr<FakeClock> fake);

  QTemporaryDir dir_;
};

// Makes the widget application of a test program whose main made none (offscreen); it lives
// to the end of the process, as widgets must not outlive it.
void ensureWidgetApplication();

// Reads a UTF-8 text file whole ("" when it is missing).
QString readText(const QString& path);

// Waits, up to two minutes, until the started process is stopped (SIGSTOP: a preloaded library
// of support/programs stops it at a chosen step); false when it ended first.
bool waitUntilStopped(const QProcess& p);

}  // namespace vqmtest
