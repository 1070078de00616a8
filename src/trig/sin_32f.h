// The real sine of 32f arrays in the three classes.
#pragma once
#include "frame/kernels.h"
