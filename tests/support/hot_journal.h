#pragma once

#include <QProcess>
#include <QString>

namespace vqmtest {

// The database at path with the journal beside it "hot", as a writer killed at the end of a
// commit leaves it: the file holds a table "Killed" that the journal, played back, takes away.
// A test failure when the child (support/programs/db_hot_journal) did not leave it so.
void leaveHotJournal(const QString& path, const QString& password);

// Whether the journal's header counts pages to play back.
bool hotJournal(const QString& journal);

// Another program writing the database at path: its transaction under way, pages already in the
// file, the journal live and the file locked, until kill() (which leaves the journal hot) or
// the object's end.
class LiveWriter {
 public:
  LiveWriter(const QString& path, const QString& password);
  ~LiveWriter();
  LiveWriter(const LiveWriter&) = delete;
  LiveWriter& operator=(const LiveWriter&) = delete;
  bool writing() const { return writing_; }
  void kill();

 private:
  QProcess process_;
  bool writing_ = false;
};

}  // namespace vqmtest
