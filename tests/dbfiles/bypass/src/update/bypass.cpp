// A download list removed around os/dbfiles, its journal left to be played into the next list
// of its name: the check refuses it. The lock marker beside it is one the list allows.

#include <QFile>

void dropList(const QString& list) { QFile::remove(list); }

void dropMarker(const QString& marker) { QFile::remove(marker); }
