#pragma once

// The data-kind table of a hierarchy update call: which tables of the update file are the
// source and the twins, which installed tables receive the data, and the kind's books.

#include <QString>

namespace vqm {

struct M200Call;

// Fills the four recordset-slot groups (30+i, 40+i, 50+i, 60+i).
void m200FillSlots(M200Call& call);

// Fills the table-name lists and the book range of call.intla1 (with call.intmode's swap of
// the standard and user pairs). A kind outside the table warns and leaves the lists empty.
void m200FillKind(M200Call& call);

// Opens positions 0 and 1 of the groups; each failure is recorded and the rest still opened.
void m200OpenKind(M200Call& call);

// The trace line of a hierarchy update: "vqmm200[m200mnt]," + file name + "," + marker +
// eight commas + extra, written only while the text log is on.
void m200mntTrace(const M200Call& call, const QString& marker, const QString& extra = QString());

}  // namespace vqm
