// The Python module: converts arrays and results and calls the library; no logic of its own.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zirkona/zirkona.hpp"

namespace py = pybind11;

namespace {

// Any N×2 array-like of numbers as float64 in C order: a NumPy array that already is one is taken
// as it is, without a copy.
using PointArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The rows of `array` as the library's points, read in place (two doubles, x then y).
std::span<const zirkona::Point> points_of(const PointArray& array) {
  // The cast at the end reads row i of the array as Point i, which holds only while a Point is
  // exactly two doubles without padding. Another field in Point stops the build here.
  static_assert(sizeof(zirkona::Point) == 2 * sizeof(double));
  // An empty Python list arrives as a one-dimensional array of size 0, so it counts as no points
  // and not as a wrong shape. An array of shape (0, 2) passes the check below and gives an empty
  // span too.
  if (array.ndim() == 1 && array.size() == 0) return {};
  if (array.ndim() != 2 || array.shape(1) != 2) {
    std::string shape;
    for (py::ssize_t d = 0; d < array.ndim(); ++d)
      shape += (d > 0 ? ", " : "") + std::to_string(array.shape(d));
    throw py::value_error("points must be an N×2 array of numbers, not one of shape (" + shape + ")");
  }
  // The span borrows the array's buffer, so the caller must keep the array alive for as long as it
  // uses the span.
  return {reinterpret_cast<const zirkona::Point*>(array.data()), static_cast<std::size_t>(array.shape(0))};
}

zirkona::Result circle_of(const PointArray& array) {
  // The shape check may raise a Python exception, so it has to come before the GIL is released.
  const std::span<const zirkona::Point> points = points_of(array);
  // Released until the function is left, by return or by exception; the GIL is held again before
  // pybind11 turns either into Python objects.
  const py::gil_scoped_release unlocked;
  return zirkona::enclosing_circle(points);
}

// Result i belongs to array i, whichever thread computes it. The calling thread is one of the
// `threads` workers.
std::vector<zirkona::Result> circles_of(const std::vector<PointArray>& arrays, unsigned threads) {
  std::vector<std::span<const zirkona::Point>> sets;
  sets.reserve(arrays.size());
  // All shapes are checked here, with the GIL still held, so one wrong array raises before any
  // circle is computed.
  for (const PointArray& array : arrays) sets.push_back(points_of(array));
  std::vector<zirkona::Result> results(sets.size());
  // hardware_concurrency may return 0 when the number is unknown; the maximum then gives one
  // thread.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than sets: 8 threads for 3 sets become 3. The inner maximum keeps one thread
  // for an empty list, and that one finds nothing to do.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, sets.size())));
  {
    const py::gil_scoped_release unlocked;
    // Each worker takes the next set until none is left; the first failure is raised once all
    // have stopped.
    std::atomic<std::size_t> next{0};
    // Needs no lock: only the worker that turns `failed` from false to true writes it, and it is
    // read after every worker has been joined.
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto work = [&] {
      // next++ hands each index to one worker only, so no two threads write the same element of
      // `results`. A failure elsewhere keeps a worker from starting another set, but does not
      // interrupt the one it is computing.
      for (std::size_t i = next++; i < sets.size() && !failed; i = next++) {
        // An exception that left a thread's function would end the whole process, so each one is
        // caught inside the worker.
        try {
          results[i] = zirkona::enclosing_circle(sets[i]);
        } catch (...) {
          if (!failed.exchange(true)) failure = std::current_exception();
        }
      }
    };
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread does its share below: with 4 threads, 3 are
    // started.
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    // The workers use the locals of this block by reference, so they must all have ended before it
    // is left.
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
  }
  return results;
}

// Looks the class up on the module by name, so `name` must be one of the attributes set when the
// module is initialised. The thrown error_already_set carries the Python error to pybind11; the
// GIL must be held.
[[noreturn]] void raise_as(const char* name, const std::string& message) {
  const py::object type = py::module_::import("zirkona._zirkona").attr(name);
  PyErr_SetString(type.ptr(), message.c_str());
  throw py::error_already_set();
}

py::array_t<double> read_points_of(const py::object& path) {
  // os.fsdecode takes str, bytes and path-like objects, and raises TypeError for anything else.
  const std::string name = py::str(py::module_::import("os").attr("fsdecode")(path));
  std::string bytes;
  {
    // Binary, so that the input rules see the line ends as they stand in the file.
    std::ifstream file(name, std::ios::binary);
    if (!file) {
      // Takes errno as the failed open left it, and Python picks the subclass by it: a missing
      // file raises FileNotFoundError.
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, name.c_str());
      throw py::error_already_set();
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  zirkona::PointFile points;
  try {
    points = zirkona::read_points(bytes);
  } catch (const zirkona::Error& error) {
    // raise_as does not return, so past this block `points` holds what the library read.
    raise_as("Error", error.what());
  }
  const py::object warning = py::module_::import("zirkona._zirkona").attr("InputWarning");
  // The notices go out before a rejected line is raised, so the user sees them in that case too.
  for (const std::string& notice : points.notices) {
    // A nonzero return means that the user's warning filters turned the warning into an exception,
    // which is then passed on. Stack level 2 names the caller of the running Python function as
    // the source, since C++ code has no Python frame.
    if (PyErr_WarnEx(warning.ptr(), notice.c_str(), 2) != 0) throw py::error_already_set();
  }
  if (!points.accepted) raise_as("InputError", points.message);
  // A file without points gives shape (0, 2), which points_of accepts again.
  py::array_t<double> array({static_cast<py::ssize_t>(points.points.size()), py::ssize_t{2}});
  if (!points.points.empty())
    std::memcpy(array.mutable_data(), points.points.data(), points.points.size() * sizeof(zirkona::Point));
  return array;
}

py::tuple pair(const zirkona::Point& point) { return py::make_tuple(point.x, point.y); }

}  // namespace

PYBIND11_MODULE(_zirkona, m) {
  m.doc() = "The smallest enclosing circle of a point set, as the zirkona program computes it, bit for bit.";
  m.attr("__version__") = ZIRKONA_VERSION_TEXT;

  // Also installs a translator, so a zirkona::Error that leaves a bound function reaches Python as
  // this class.
  py::register_exception<zirkona::Error>(m, "Error", PyExc_RuntimeError);
  m.attr("Error").attr("__doc__") =
      "Input that the program ends its run on without a result: a file past the memory bounds, a "
      "coordinate beyond the double range.";
  // The call returns a new reference, which reinterpret_steal takes over without counting it
  // again. With ValueError as the base, code that catches ValueError catches a rejected line as
  // well.
  m.attr("InputError") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "zirkona.InputError", "A line that is neither blank nor a point, with the program's message.",
      PyExc_ValueError, nullptr));
  m.attr("InputWarning") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "zirkona.InputWarning",
      "What the program tells before it parses: a NUL that ended the text, the 3500-line cap.",
      PyExc_UserWarning, nullptr));

  py::enum_<zirkona::Ending>(m, "Ending", "How the search ended.")
      .value("FOUND", zirkona::Ending::Found, "With a circle that holds every point.")
      .value("REPEATED", zirkona::Ending::Repeated,
             "It repeats itself, and ended with the smallest enclosing circle computed exactly.")
      .value("TOO_FEW_POINTS", zirkona::Ending::TooFewPoints, "Fewer than three points: every value is zero.")
      .value("FLOAT_ERROR", zirkona::Ending::FloatError,
             "A floating-point error ended it: every value is zero, `message` tells which.");

  py::class_<zirkona::Result>(m, "Result", "The ten values of the result file, and how the search ended.")
      .def_property_readonly(
          "x", [](const zirkona::Result& r) { return r.centre.x; }, "The centre's x.")
      .def_property_readonly(
          "y", [](const zirkona::Result& r) { return r.centre.y; }, "The centre's y.")
      .def_readonly("radius", &zirkona::Result::radius)
      .def_readonly("count", &zirkona::Result::count, "The number of points.")
      .def_property_readonly(
          "triangle",
          [](const zirkona::Result& r) {
            return py::make_tuple(pair(r.triangle[0]), pair(r.triangle[1]), pair(r.triangle[2]));
          },
          "The points of the last circle built through three points, as three (x, y) pairs; for the "
          "exactly computed circle its points of support.")
      .def_readonly("ending", &zirkona::Result::ending)
      .def_readonly("message", &zirkona::Result::message,
                    "What the program tells about the ending (CR as line break); empty for FOUND and "
                    "TOO_FEW_POINTS.")
      .def("__repr__", [](const zirkona::Result& r) {
        // The !r form writes each double with the digits that read back as the same value; the
        // ending appears by its bare name, as in ending=FOUND.
        return py::str("Result(x={!r}, y={!r}, radius={!r}, count={}, ending={})")
            .format(r.centre.x, r.centre.y, r.radius, r.count, py::cast(r.ending).attr("name"));
      });

  m.def("enclosing_circle", &circle_of, py::arg("points"),
        "The smallest enclosing circle of `points` (any N×2 array-like of numbers), as the program "
        "computes it. Raises ValueError for a wrong shape or a coordinate that is not finite.");
  m.def("enclosing_circles", &circles_of, py::arg("point_sets"), py::arg("threads") = 0,
        "The circles of many point sets, in order, computed on `threads` threads (0: one per core) "
        "with the GIL released.");
  m.def("read_points", &read_points_of, py::arg("path"),
        "The points of a point file as an N×2 float64 array, by the program's input rules. Raises "
        "InputError for a rejected line and Error where the program ends without a result; warns "
        "with InputWarning for the notices.");
  // Returns bytes and not str, so the CR LF line ends stay as they are when written to a file
  // opened in binary mode.
  m.def(
      "result_text", [](const zirkona::Result& r) { return py::bytes(zirkona::result_text(r)); },
      py::arg("result"), "The bytes of the result file: ten lines, each ended by CR LF.");
}
