#pragma once

namespace vqm {

struct M200Call;

// Finds the data kind of the update file whose table "data" is open in call.rsSrc[0] and
// checks its data version against the installed file (call.intla1: the kind, -1/-2 a user
// base/rental price file, 0 none; failures in call.lngErr). An all-kinds file advances
// intKindPos by one kind a call and sets it back to 0 after the last. Closes "data" and the
// update file at the end.
void m200Detect(M200Call& call, int& intKindPos);

}  // namespace vqm
