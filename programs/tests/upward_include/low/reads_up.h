// A header of the lower layer that includes one of the layer above it.
#pragma once

#include "up.h"
