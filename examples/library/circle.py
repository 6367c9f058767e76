import numpy as np
import zirkona

points = np.array([[0, 0], [2, 0], [1, 2]], dtype=np.float64)
circle = zirkona.enclosing_circle(points)
print(f"{circle.x:.3f} {circle.y:.3f} {circle.radius:.3f} {circle.count}")

# Many sets at once, on every core.
circles = zirkona.enclosing_circles([points, points * 2, points + 1])
assert [c.radius for c in circles] == [1.25, 2.5, 1.25]
