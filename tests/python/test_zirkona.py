"""The Python module: its values against the program's result files, its conversions, its errors."""
import ast
import os
import pathlib
import subprocess
import sys
import warnings

import numpy as np
import pytest

import zirkona

SOURCE = pathlib.Path(os.environ["ZIRKONA_SOURCE_DIR"])
PROGRAM = os.environ["ZIRKONA_BINARY"]
TRIANGLE = [[0, 0], [2, 0], [1, 2]]


def fixture(name):
    return np.loadtxt(SOURCE / "tests" / "data" / name, dtype=np.float64, ndmin=2)


def program_result(tmp_path, points_file):
    out = tmp_path / "result.txt"
    if out.exists():
        out.unlink()
    run = subprocess.run([PROGRAM, str(points_file), str(out)], capture_output=True)
    return run, (out.read_bytes() if out.exists() else None)


def test_the_triangle_gives_every_value_of_the_result_file():
    circle = zirkona.enclosing_circle(np.array(TRIANGLE, dtype=np.float64))
    assert (circle.x, circle.y, circle.radius, circle.count) == (1.0, 0.75, 1.25, 3)
    assert circle.triangle == ((0.0, 0.0), (1.0, 2.0), (2.0, 0.0))
    assert circle.ending == zirkona.Ending.FOUND and circle.message == ""
    assert zirkona.result_text(circle) == b"1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n"


@pytest.mark.parametrize("points", [
    TRIANGLE,
    tuple(map(tuple, TRIANGLE)),
    np.array(TRIANGLE, dtype=np.int64),
    np.array(TRIANGLE, dtype=np.float32),
    np.asfortranarray(np.array(TRIANGLE, dtype=np.float64)),
    np.array([[0, 0, 9], [2, 0, 9], [1, 2, 9]], dtype=np.float64)[:, :2],  # a strided view
    np.array([[1, 2], [0, 0], [2, 0], [1, 2]], dtype=np.float64)[1:],
], ids=["list", "tuple", "int64", "float32", "fortran", "strided", "offset"])
def test_any_array_like_of_numbers_gives_the_same_circle(points):
    assert zirkona.result_text(zirkona.enclosing_circle(points)) == \
        zirkona.result_text(zirkona.enclosing_circle(TRIANGLE))


@pytest.mark.parametrize("points", [[1, 2, 3], [[1, 2, 3]] * 3, np.zeros((3, 2, 1)), [[0, 0], [1, float("nan")], [2, 2]],
                                    [[0, 0], [float("inf"), 1], [2, 2]], [["a", "b"]] * 3])
def test_wrong_shapes_and_values_are_refused(points):
    with pytest.raises((ValueError, TypeError)):
        zirkona.enclosing_circle(points)


@pytest.mark.parametrize("points, ending, message", [
    ([], zirkona.Ending.TOO_FEW_POINTS, ""),
    (np.zeros((0, 2)), zirkona.Ending.TOO_FEW_POINTS, ""),
    ([[1, 2], [3, 4]], zirkona.Ending.TOO_FEW_POINTS, ""),
    (fixture("invalid_operation.txt"), zirkona.Ending.FLOAT_ERROR, "Ungültige Gleitkommaoperation"),
    (fixture("cycle_six_points_7e20.txt"), zirkona.Ending.REPEATED,
     "The search repeats itself; it ended with the smallest enclosing circle, computed exactly, which contains "
     "every point."),
])
def test_every_ending_with_its_message(points, ending, message):
    circle = zirkona.enclosing_circle(points)
    assert circle.ending == ending
    assert circle.message == message
    if ending != zirkona.Ending.REPEATED:
        assert (circle.x, circle.y, circle.radius, circle.count) == (0, 0, 0, 0)


@pytest.mark.parametrize("threads", [0, 1, 3, 64])
def test_a_batch_gives_what_each_call_gives(threads):
    rng = np.random.default_rng(28)
    sets = [rng.uniform(-10.0 ** k, 10.0 ** k, size=(n, 2)) for k in range(-3, 12) for n in (3, 5, 40, 700)]
    sets += [fixture("invalid_operation.txt"), fixture("cycle_eight_points_2e10.txt"), np.zeros((1, 2))]
    batch = zirkona.enclosing_circles(sets, threads=threads)
    assert [zirkona.result_text(c) + c.message.encode() for c in batch] == \
        [zirkona.result_text(zirkona.enclosing_circle(s)) + zirkona.enclosing_circle(s).message.encode() for s in sets]
    assert zirkona.enclosing_circles([], threads=threads) == []


def test_a_batch_with_a_bad_set_raises():
    with pytest.raises(ValueError):
        zirkona.enclosing_circles([TRIANGLE, [[0, 0], [1, float("nan")], [2, 2]]])


def write(tmp_path, data):
    path = tmp_path / "points.txt"
    path.write_bytes(data)
    return path


@pytest.mark.parametrize("data", [b"0 0\n2 0\n1 2\n", b"\xef\xbb\xbf0 0\r\n\r\n2,0 0\r\n1 2", "0 0\n2 0\n1 2".encode("utf-16")])
def test_read_points_applies_the_input_rules(tmp_path, data):
    points = zirkona.read_points(write(tmp_path, data))
    assert points.dtype == np.float64 and points.shape == (3, 2)
    assert points.tolist() == [[0, 0], [2, 0], [1, 2]]


def test_read_points_raises_and_warns_with_the_programs_messages(tmp_path):
    with pytest.raises(zirkona.InputError, match="^Invalid character 5 in line 2"):
        zirkona.read_points(write(tmp_path, b"1 2\n3 4 5\n"))
    with pytest.raises(zirkona.Error, match="^Gleitkommaüberlauf$"):
        zirkona.read_points(write(tmp_path, b"1 2\n1" + b"0" * 309 + b" 4\n"))
    with pytest.raises(zirkona.Error, match="^Line 1 is longer than 1048576 characters"):
        zirkona.read_points(write(tmp_path, b"1" * (1 << 20 + 1)))
    with pytest.warns(zirkona.InputWarning, match="^System error - max. 3500 Punkte werden berücksichtigt.$"):
        points = zirkona.read_points(write(tmp_path, b"".join(b"%d 1\n" % i for i in range(3600))))
    assert points.shape == (3500, 2)
    with pytest.raises(FileNotFoundError):
        zirkona.read_points(tmp_path / "missing.txt")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(zirkona.InputWarning, match="^NUL character in line 2"):
            zirkona.read_points(write(tmp_path, b"1 2\n\x003 4\n"))


def test_the_module_gives_the_programs_result_files_on_generated_inputs(tmp_path):
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    subprocess.run([sys.executable, str(SOURCE / "tests" / "generate_inputs.py"), str(inputs), "320", "29"], check=True)
    compared = 0
    for path in sorted(inputs.iterdir()):
        run, expected = program_result(tmp_path, path)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", zirkona.InputWarning)
            try:
                points = zirkona.read_points(path)
            except zirkona.InputError:
                points = np.zeros((0, 2))
            except zirkona.Error:
                assert expected is None, path.name
                continue
        circle = zirkona.enclosing_circle(points)
        if circle.ending == zirkona.Ending.FLOAT_ERROR:
            assert expected is None, path.name
            assert circle.message in run.stderr.decode(), path.name
            continue
        assert zirkona.result_text(circle) == expected, path.name
        compared += 1
    assert compared > 250


def test_the_readme_example_runs():
    run = subprocess.run([sys.executable, str(SOURCE / "examples" / "library" / "circle.py")],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "1.000 0.750 1.250 3\n"


def test_the_stubs_name_what_the_module_has():
    stubs = ast.parse(pathlib.Path(zirkona._zirkona.__file__).with_name("_zirkona.pyi").read_text())
    named = {node.name for node in stubs.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    public = {name for name in dir(zirkona._zirkona) if not name.startswith("_")}
    assert named == public
    assert set(zirkona.__all__) == public
    for name in public:
        assert getattr(zirkona, name).__doc__, name
