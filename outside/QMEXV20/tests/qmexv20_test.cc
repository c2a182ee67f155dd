// Bearing text checks and AbsCrd conversions.
#include <gtest/gtest.h>

#include "qmexv20.h"
