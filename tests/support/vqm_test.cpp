#include "support/vqm_test.h"

#include "support/standins.h"

#include "common/state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>

namespace vqmtest {

const QDateTime VqmTest::kStart(QDate(2024, 5, 15), QTime(10, 0, 0));

void VqmTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  prepareState(std::make_unique<FakeClock>(kStart));
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = dir_.path();
  // Never the real user's or machine's settings.
  s.settingsStore = settings::Store({dir_.filePath("config/user"), dir_.filePath("config/system")});
}

void VqmTest::newProcess() {
  vqm::ProcessState& old = vqm::g();
  const QString app = old.strAppPath;
  // Folder, store and time are copied before prepareState resets the state and discards them.
  const settings::Store store = old.settingsStore;
  auto fake = std::make_unique<FakeClock>(clock->now());
  prepareState(std::move(fake));
  vqm::g().strAppPath = app;
  vqm::g().settingsStore = store;
}

void VqmTest::prepareState(std::unique_ptr<FakeClock> fake) {
  vqm::resetProcessState();
  vqm::ProcessState& s = vqm::g();
  // The raw pointer is kept before the clock moves into the state, which owns it from then on.
  clock = fake.get();
  s.clock = std::move(fake);
  installStandIns();
  s.boxes.setResponder([this](const ui::Box& box) {
    boxes.push_back(box);
    // With the queue empty, the style's default answer is returned, so an unplanned box never
    // blocks.
    if (answers.empty()) return ui::defaultAnswer(box.style);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  });
}

// Lets go of every file before the temporary folder goes.
void VqmTest::TearDown() { vqm::resetProcessState(); }

int VqmTest::beeps() const { return vqm::g().boxes.beeps(); }

void ensureWidgetApplication() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // These are static because QApplication keeps references to argc and argv for its whole
  // lifetime.
  static int argc = 1;
  static char name[] = "vqm_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

bool waitUntilStopped(const QProcess& p) {
  const QString stat = QStringLiteral("/proc/%1/stat").arg(p.processId());
  const auto stopped = [&] {
    QFile f(stat);
    // The third field of /proc/<pid>/stat is the process state; "T" means stopped.
    return f.open(QIODevice::ReadOnly) && f.readAll().split(' ').value(2) == "T";
  };
  QElapsedTimer timer;
  timer.start();
  // The loop also ends when the process finishes, and after 120000 ms.
  while (!stopped() && p.state() == QProcess::Running && timer.elapsed() < 120000) {
    QThread::msleep(10);
  }
  // Checked once more, so a stop that comes right at the deadline still counts.
  return stopped();
}

}  // namespace vqmtest
