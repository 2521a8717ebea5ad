#pragma once

#include <QByteArray>
#include <QString>

namespace os {

// Where a run writes a file. A symbolic link, at the name or as a folder on the way, is followed
// only where the runner or the administrator made it, or where the user who made it owns what
// it leads to: a link another user made never takes the run (the administrator's, above all)
// into a place that user could not write themself. Any other link is refused, save one at the
// name of a file replaced as a whole: the new file replaces the link itself.
//
// The administrator's run on another user's installation is that user's run from its start
// (os/identity.h), so the system judges its paths as the user's, races included. The rule keeps
// the members of a group-shared installation from leading each other's runs out of it, and the
// administrator's run on an installation of its own from its users' links.
class WritePlace {
 public:
  // What becomes of a link at the name: followed by the rule (one that is not is refused), or
  // not followed and replaced where the rule does not follow it, or never followed (the name
  // is then opened as it is, so that the system refuses the link: lock files, markers).
  enum class AtName { Refuse, Replace, Never };
  explicit WritePlace(const QString& path, AtName atName = AtName::Refuse);
  ~WritePlace();
  WritePlace(const WritePlace&) = delete;
  WritePlace& operator=(const WritePlace&) = delete;

  // The folder that really holds the name, held open, its links judged once: what was judged
  // is what is written, even when a link takes a folder's place meanwhile.
  bool isOpen() const { return folder_ >= 0; }
  int folder() const { return folder_; }
  // The name in that folder.
  const QByteArray& name() const { return name_; }
  // Where the name really is, and where another name in the same folder is.
  QString path() const;
  QString pathOf(const QByteArray& name) const;
  // The link that is not followed (the place a refusal names); empty when none is.
  const QString& refusedLink() const { return refused_; }
  // Why the folder could not be opened, when no link was refused.
  int error() const { return error_; }
  // What a failure to reach the place says: the refused link, or the system's reason.
  QString failure(const QString& path) const;

 private:
  QByteArray real_;
  QByteArray name_;
  QString refused_;
  int folder_ = -1;
  int error_ = 0;
};

// A path that reaches `name` through the folder open at `folder` itself, whatever takes the
// folder's place meanwhile: for what opens files by a path (the database engine), never to
// show. A link at `name` is still the system's to follow, or to refuse (O_NOFOLLOW).
QString heldPath(int folder, const QByteArray& name);

// The same link rule for the name of a file that others open by its name (a database, its
// journal): the path to open, every link on the way followed as the rule allows; empty, with
// *refusedLink set, when a link must not be followed.
QString followedPath(const QString& path, QString* refusedLink);

// Why nothing could be written at `path` (a folder a file is made in): the link on the way
// that is not followed, else the place that the system refuses for want of permission
// (os/paths.h); "" when neither stops it.
QString refusedWritePlace(const QString& path);

}  // namespace os
