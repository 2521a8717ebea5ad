#pragma once

namespace vqm {

// Prepares the main window for its operation (Lab0) before the set-up fills it: hides the
// tabs of the details and log pages and creates the operation's file grids with one row and
// the edit length of 200. The grid columns, headings and pictures arrive with the
// window-preparation work.
void m000lod();

}  // namespace vqm
