// The real cosine of 64f arrays in the three classes.
#pragma once
#include "frame/kernels.h"
