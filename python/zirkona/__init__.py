"""The smallest enclosing circle of a point set, as the zirkona program computes it, bit for bit."""
from ._zirkona import (Ending, Error, InputError, InputWarning, Result, __version__, enclosing_circle,
                       enclosing_circles, read_points, result_text)

__all__ = ["Ending", "Error", "InputError", "InputWarning", "Result", "enclosing_circle", "enclosing_circles",
           "read_points", "result_text"]
