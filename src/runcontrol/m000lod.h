#pragma once

namespace vqm {

// Prepares the main window for its operation (Lab0) before the set-up fills it: hides the
// tabs of the details and log pages, creates the operation's file grids (hidden, one row,
// the edit length of 200) with their columns, widths, headings and arrow column, and puts
// the pictures on the browse buttons and the grid popup's tools.
void m000lod();

}  // namespace vqm
