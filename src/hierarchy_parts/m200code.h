#pragma once

// Detail codes for new detail rows of the hierarchy maintenance. A code has 27 characters: the
// head (class letter of the data kind or "H", code class "0" or "Z", a third character), a
// serial of 20 digits and a branch of 4 digits. The stem (head and serial) is shared by the
// rows of one detail item.

#include <QString>
#include <QtGlobal>

namespace vqm {

inline constexpr int kA000StemLength = 23;

// The class letter of a data kind ("" for kinds without one, blank for 5, 9 and 11).
QString m200ClassLetter(int kind);

// The next free detail code of the head (3 characters) in the book, branch "0000". Leaves the
// recordset on Key00. A head whose serials are used up raises the overflow error (6).
QString M200NextA000(int slot, qint32 book, const QString& head);

}  // namespace vqm
