// The shipped library's fault points: no call is ever made to fail.
#include "fault_points.h"

bool FaultPointFails(FaultPoint) { return false; }
