#pragma once

// The detail pass of the hierarchy maintenance: the walk over the update file's detail rows
// of one book and the copies of one node's details into the target detail table and its side
// tables.

#include "hierarchy_parts/m200kai.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace vqm {

// Walks the source detail table of the book and hands each node's rows to the copies.
// 0, or -1 when a copy failed or a failure was logged.
int M200MntMei(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
               const M200Slots& tgt, qint32 book, int inttiku, int intmode);

// The detail copy of one node for ordinary update files. 0, or -1 when a failure was logged.
int m200mntmeisub(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                  const M200Slots& tgt, qint32 book, const QString& head1, const QString& cls,
                  const QString& head3, const QString& code, const QString& node, int inttiku,
                  int intmode);

// The detail copy of one row group of a differential hierarchy file ("_差分"), which weighs
// the rows' update date. 0, or -1 when a failure was logged.
int M200MntMeiSub_Sabun(int kind, const M200Slots& twin, const M200Slots& src,
                        const M200Slots& other, const M200Slots& tgt, qint32 book,
                        const QString& head1, const QString& cls, const QString& head3,
                        const QString& code, const QString& node, const QDateTime& d000,
                        const QDateTime& d001, const QDateTime& d010, int inttiku, int intmode);

}  // namespace vqm
