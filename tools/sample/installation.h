#pragma once

// A small, complete installation of the suite for the tool to work on: the program folder, the
// data files, an update newer than the installed data in the maintenance source folder, the
// settings that point at all of it and stand-ins for the suite's other programs. See
// sample/layout.h for where everything goes.

#include "sample/files.h"
#include "sample/layout.h"

#include <utility>
#include <vector>

namespace sample {

// The environment under which the tool sees this installation's settings and folders.
std::vector<std::pair<QString, QString>> environment(const Layout& layout);

// Builds the installation of the edition (ProKubu, 0 to 19) into dir, which must be missing
// or empty, with its program folder under that name. Raises sample::Error, db::DbError,
// lha::Error or settings::Error when something cannot be made.
Layout buildInstallation(const QString& dir, const Passwords& passwords, int edition = 0,
                         const QString& programFolder = QStringLiteral("Sys"));

// Editions 3, 9, 15 and 18 keep their local download list under "pqnw" + the plain name and
// protect both lists with the sibling maintenance program's password.
bool siblingEdition(int edition);

// What the suite's version-up program VQV.EXE does on the sample when it is done: there is
// nothing to convert, so it only reports finished through "Mainte.verflg" of the per-user
// settings. With the installation's failure mark (failVersionUp) it ends without reporting, as
// a program that broke off would: false then. Raises sample::Error when dir holds no
// installation, settings::Error when the value cannot be written.
bool answerVersionUp(const Layout& layout);
void failVersionUp(const Layout& layout);

// What the suite's main program does before it starts a chained step of an operation (0, 1, 2
// or 6): it takes the lock row "Maintenance" and adds the job's bit to "Renzoku".
void prepareChainedStep(const Layout& layout, int operation);

}  // namespace sample
