/*
 * Prints the enclosing circle of three points, or the library's message on stderr.
 */
#include <stdio.h>
#include <zirkona/zirkona.h>

int main(void) {
  const double xy[] = {0, 0, 2, 0, 1, 2}; /* x0, y0, x1, y1, x2, y2 */
  zirkona_result circle;
  /* The 3 counts points, not the six doubles. */
  const int code = zirkona_enclosing_circle(xy, 3, &circle);
  if (code != ZIRKONA_OK) {
    fprintf(stderr, "%s\n", zirkona_message(code));
    return 1;
  }
  printf("%.3f %.3f %.3f %lld\n", circle.x, circle.y, circle.radius, (long long)circle.count);
  return 0;
}
