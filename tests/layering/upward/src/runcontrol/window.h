#pragma once

#include "common/wrong.h"
