// Packed DIBs, bitmap files and printing at real size.
#include <gtest/gtest.h>

#include "ovgdi32.h"
