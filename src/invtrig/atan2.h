// Atan2: the angle of the points (src2[i], src1[i]) of 32f and 64f arrays in every class.
// src1 is the ordinate y, src2 the abscissa x; results in [-pi, pi] with the sign of y.
#pragma once
#include "frame/kernels.h"
