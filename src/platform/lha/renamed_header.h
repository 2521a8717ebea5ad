#pragma once

#include <QByteArray>
#include <QString>

namespace lha::detail {

// The raw header of an entry (levels 0 to 3) with the part of its name after the last
// separator replaced by `name` (CP932), in the name field and in the name extension alike.
// Everything else stays as it was: attributes, time, OS type, directory, every other
// extension; the sizes, the header CRC and the level 0/1 checksum are made to fit. Throws
// Error(BadName) when the name does not fit into the header, Error(Damaged) when the header
// is not one of the four levels; the messages name the archive.
QByteArray renamedHeader(const QByteArray& raw, const QByteArray& name, const QString& archive);

}  // namespace lha::detail
