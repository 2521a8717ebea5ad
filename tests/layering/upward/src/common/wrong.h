#pragma once

// A common service that reaches up into the run control: the layering check refuses it.
#include "os/paths.h"
#include "runcontrol/window.h"
