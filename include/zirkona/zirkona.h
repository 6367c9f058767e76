/* The smallest enclosing circle of a point set, in process, for C and for bindings from any
 * language: the values that the zirkona program writes to its result file, bit for bit.
 *
 * No call keeps state between calls, and any number of threads may call at once. Every call sets
 * the floating-point environment it computes in and restores the caller's before it returns. */
#ifndef ZIRKONA_ZIRKONA_H
#define ZIRKONA_ZIRKONA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The codes that the calls return. */
enum {
  ZIRKONA_OK = 0,
  ZIRKONA_ERROR_ARGUMENT = 1,          /* a null pointer where an array or a result is needed */
  ZIRKONA_ERROR_NOT_FINITE = 2,        /* a coordinate is infinite or NaN */
  ZIRKONA_ERROR_OUT_OF_MEMORY = 3,     /* memory ran out */
  ZIRKONA_ERROR_INVALID_OPERATION = 4, /* the floating-point errors that end a search */
  ZIRKONA_ERROR_DIVISION_BY_ZERO = 5,
  ZIRKONA_ERROR_OVERFLOW = 6,
  ZIRKONA_ERROR_INTERNAL = 7 /* a failure the library does not expect */
};

/* How the search ended. */
enum {
  ZIRKONA_ENDING_FOUND = 0,          /* with a circle that holds every point */
  ZIRKONA_ENDING_REPEATED = 1,       /* it repeats itself, and ended with the smallest enclosing
                                        circle computed exactly */
  ZIRKONA_ENDING_TOO_FEW_POINTS = 2, /* fewer than three points: every value is zero */
  ZIRKONA_ENDING_FLOAT_ERROR = 3     /* a floating-point error ended it: every value is zero */
};

/* The ten values of the result file and the ending. */
typedef struct zirkona_result {
  double x; /* the centre */
  double y;
  double radius;
  int64_t count;
  /* x0, y0, x1, y1, x2, y2: the points of the last circle built through three points, in the
     order they were passed; for the exactly computed circle its points of support. */
  double triangle[6];
  int ending; /* a ZIRKONA_ENDING_ value */
} zirkona_result;

/* Searches the smallest enclosing circle of the `n` points in `xy` (x0, y0, x1, y1, ...) into
 * `out`. Returns ZIRKONA_OK when the search ended with a circle or found fewer than three points;
 * the floating-point error's code when one ended the search (`out` then holds zeros and
 * ZIRKONA_ENDING_FLOAT_ERROR); any other code leaves `out` as it was. `xy` may be null when `n`
 * is 0. */
int zirkona_enclosing_circle(const double* xy, size_t n, zirkona_result* out);

/* The message of a code (UTF-8): the program's own text for the floating-point errors. Never
 * null; a static string. */
const char* zirkona_message(int code);

/* What the program tells its user about an ending (UTF-8, CR as line break); empty for
 * ZIRKONA_ENDING_FOUND and ZIRKONA_ENDING_TOO_FEW_POINTS. Never null; a static string. */
const char* zirkona_ending_message(int ending);

/* The ten lines of the result file for `result`, each ended by CR LF, with a terminating NUL, into
 * `text` of `size` bytes. Returns the length of the text without the NUL; when that is `size` or
 * more, nothing was written (call again with more room; 512 bytes always suffice). */
size_t zirkona_result_text(const zirkona_result* result, char* text, size_t size);

/* The library's version, "major.minor.patch". */
const char* zirkona_version(void);

#ifdef __cplusplus
}
#endif

#endif
