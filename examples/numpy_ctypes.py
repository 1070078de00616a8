"""vekVM from Python: ctypes on NumPy arrays.

    python3 numpy_ctypes.py [library]

The library is loaded by file name (libvekvm.so.1, found where the dynamic loader looks: an
installed prefix known to ldconfig, or LD_LIBRARY_PATH) unless a path is given.
"""
import ctypes
import sys

import numpy as np

lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "libvekvm.so.1")


def array_of(dtype):
    """A ctypes argument type that accepts only contiguous NumPy arrays of this element type."""
    return np.ctypeslib.ndpointer(dtype=dtype, flags="C_CONTIGUOUS")


# int veksExp_64f_A53(const double* src, double* dst, int len)
lib.veksExp_64f_A53.argtypes = [array_of(np.float64), array_of(np.float64), ctypes.c_int]
lib.veksExp_64f_A53.restype = ctypes.c_int
# int veksAbs_32fc_A24(const vek32fc* src, float* dst, int len): complex64 is two floats, real first
lib.veksAbs_32fc_A24.argtypes = [array_of(np.complex64), array_of(np.float32), ctypes.c_int]
lib.veksAbs_32fc_A24.restype = ctypes.c_int

x = np.linspace(-2.0, 2.0, 5)
y = np.empty_like(x)
status = lib.veksExp_64f_A53(x, y, x.size)
print("exp:", " ".join(f"{v:.10g}" for v in y), "status", status)
print("within 1 ulp of numpy.exp:", bool(np.all(np.abs(y - np.exp(x)) <= np.spacing(y))))

z = np.array([3 + 4j, -1j, 5 - 12j], dtype=np.complex64)
r = np.empty(z.size, dtype=np.float32)
status = lib.veksAbs_32fc_A24(z, r, z.size)
print("abs:", " ".join(f"{v:g}" for v in r), "status", status)
