#pragma once

// Detail codes for new detail rows of the hierarchy maintenance.

#include <QString>
#include <QtGlobal>

namespace vqm {

// The next free detail code of the head (3 characters) in the book.
QString M200NextA000(int slot, qint32 book, const QString& head);

}  // namespace vqm
