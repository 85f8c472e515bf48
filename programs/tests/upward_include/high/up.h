// A header of the upper layer, which may include the lower one's.
#pragma once

#include "reads_up.h"
