#pragma once

#include <QString>

namespace lha {

// A command line of one of the forms the tool passes to the archive library (Q stands for a
// double quote; the switches mean no more than noted):
//   a Q archive Q Q file Q -n              add the file under its bare name
//   a Q archive Q Q file Q -d1 -n          the same; the source file stays
//   n Q archive Q Q name Q -ngrNEW         rename the entry `name` to NEW
//   E Q archive Q Q folder Q -ncm          extract every entry into the folder
//   E Q archive Q Q folder Q name -ncm     extract one entry (name quoted or not)
//   E Q archive Q Q folder Q -ncm -jtz1 pattern   extract the entries matching the pattern
struct Command {
  enum class Action { Add, Rename, Extract };
  Action action = Action::Add;
  QString archive;
  QString file;     // Add: the file; Rename: the entry's name
  QString newName;  // Rename
  QString folder;   // Extract
  QString pattern;  // Extract: an entry name or pattern, "" for every entry
};

// Anything but the forms above throws Error(ErrorKind::BadCommand).
Command parseCommand(const QString& line);

// Carries a command out through the typed functions of lha.h.
void run(const Command& command);

}  // namespace lha
