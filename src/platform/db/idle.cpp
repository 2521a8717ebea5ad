#include "db/internal.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace db::detail {

// The event loop tells us when it is about to wait: then no more writes are coming, and a
// batch a second old is committed. The timer only wakes the loop when the next batch falls due,
// so that it tells us again; a timer that fires while the tool yields from its work commits
// nothing.
struct IdleCommit::Wake {
  QTimer timer;
  QPointer<QAbstractEventDispatcher> dispatcher;
  QMetaObject::Connection aboutToBlock;
};

namespace {

// The shortest wait of the wake-up, so that a batch just due never spins the loop.
constexpr int kMinWakeMs = 10;

}  // namespace

IdleCommit::IdleCommit(WorkspaceImpl& workspace) : workspace_(workspace) {}

IdleCommit::~IdleCommit() { stop(); }

void IdleCommit::batchStarted() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  if (!wake_) {
    wake_ = std::make_unique<Wake>();
    wake_->timer.setSingleShot(true);
  }
  // A loop of its own for each application the thread has had.
  const bool newLoop = wake_->dispatcher != dispatcher;
  if (newLoop) {
    QObject::disconnect(wake_->aboutToBlock);
    wake_->aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                           &wake_->timer, [this] { onIdle(); });
    wake_->dispatcher = dispatcher;
  }
  armed_ = true;
  if (newLoop || !wake_->timer.isActive()) {
    wake_->timer.start(static_cast<int>(kCommitIntervalMs));
  }
}

void IdleCommit::stop() {
  armed_ = false;
  if (wake_ && wake_->dispatcher) wake_->timer.stop();
}

void IdleCommit::onIdle() {
  if (!armed_) return;
  const qint64 next = workspace_.commitDueAtIdle();
  if (next < 0) {
    stop();
    return;
  }
  wake_->timer.start(static_cast<int>(std::max<qint64>(next, kMinWakeMs)));
}

qint64 WorkspaceImpl::commitDueAtIdle() {
  qint64 next = -1;
  for (const auto& [path, weak] : connections) {
    const auto c = weak.lock();
    if (!c || !c->inTxn) continue;
    if (c->msUntilDue(kCommitIntervalMs) == 0) {
      try {
        c->releaseCursors();
        c->commit();
      } catch (const DbError& e) {
        // A lost batch is reported at the next commit call; a busy one waits for the next try.
        if (!c->inTxn) lateFailures->errors.push_back(e);
      }
    }
    if (!c->inTxn) continue;
    const qint64 due = c->msUntilDue(kCommitIntervalMs);
    const qint64 wait = due == 0 ? kCommitIntervalMs : due;  // 0: another program kept it busy
    next = next < 0 ? wait : std::min(next, wait);
  }
  return next;
}

}  // namespace db::detail
