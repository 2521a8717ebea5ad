#pragma once

// The work on the user data before a standard revision changes anything: each routine works
// on the user table the driver left open in recordset slot 12 and leaves it open. A runtime
// error is recorded and sets intMainteErr, which ends the driver's loops.

#include <QString>

#include <functional>

namespace vqm {

// Code-24 user table (T224): within each group of rows of one (L000, A004) whose items (the
// first 23 characters of A000) are not all the same, deletes every row but the last in Key01
// order.
void maintepretbl();

// Deletes every row whose option list M900 holds a non-empty "代理店" (district agency).
void maintedairidel();

// Runs one of these routines' work: a runtime error it raises is recorded ("ｴﾗｰ発生", subject 3
// the A000 the work had reached) and sets intMainteErr.
void preRevisionWork(const std::function<void()>& work, const std::function<QString()>& a000);

// The progress text of the table in slot 12: "更新中...", its file and its name.
QString userTableProgress();
// Shows the text in the progress panel, "更新中..." on its line, and yields.
void showUpdating(const QString& text);

// Deletes the current row of recordset slot 12; a failure raises: a row left behind would
// undo the routine's purpose.
void deleteUserRow();

}  // namespace vqm
