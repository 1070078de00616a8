// The real Div and the Inv kernels (declared with every kernel in frame/kernels.h), for the unit
// tests that call them before (or besides) their exported names.
#pragma once
#include "frame/kernels.h"
