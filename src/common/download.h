#pragma once

// The download-list database: the maker's supplied list in the maintenance source folder
// names the update files delivered for download (table T000); this installation's local list
// in the installation root records the files already processed (T000) and the times of the
// last successful run (T001). Both carry the password of letter W.

#include <QString>

namespace vqm {

// The installation root: the folder that holds the program folder, whatever that is named;
// no "/" at its end unless it is the file system's root.
QString installationRoot();

// The user number formatted "000000" + ".mdb": the supplied list in every edition, and the
// local list outside editions 3, 9, 15 and 18.
QString downloadListName();
// The template the maker supplies in place of a missing per-user list.
QString downloadTemplateName();
// The local list's name: "pqnw" + the plain name in editions 3, 9, 15 and 18.
QString localDownloadListName();
// The local list's path in the installation root.
QString localDownloadList();
// The maker's list in folder: the per-user list, else the template; "" when neither is there.
QString suppliedDownloadList(QString folder);

// Creates the local list at local from the supplied list (per-user file or template): the
// definitions of Data, Lock, T000 and T001 without their rows, and one Data row carrying the
// supplied list's data version. The list is built under a temporary name beside local and
// takes its name only when complete, so a failure leaves no half-made list; an existing file
// at local is never replaced (3204). Failures raise db::DbError. Uses database and recordset
// slots 91 and 92 and leaves them empty.
void downloadmake(const QString& supplied, const QString& local);

}  // namespace vqm
