"""Builds the package orvel for pip and python3 -m build (see pyproject.toml).

CMake compiles the extension module from cmake/python.cmake, the one place that lists its sources and flags, so
the wheel holds the module that the CMake build makes; setuptools adds the package's Python files. The version is
the one of CMakeLists.txt's project().
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# Away from the CMake presets' own folders; kept between builds, so that a second build only checks.
BUILD = ROOT / "build" / "setuptools"


def project_version():
    match = re.search(r"^project\(orvel VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
    return match.group(1)


class CMakeBuild(build_ext):
    """Builds the extension module with CMake (only the module: ORVEL_PYTHON_ONLY)."""

    def build_extension(self, ext):
        # A virtual environment's interpreter is its base interpreter with other folders: the module is the same.
        interpreter = os.path.realpath(getattr(sys, "_base_executable", sys.executable))
        folder = BUILD / ("cmake-" + hashlib.sha1(interpreter.encode()).hexdigest()[:12])
        options = [
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DORVEL_PYTHON=ON",
            "-DORVEL_PYTHON_ONLY=ON",
            "-DORVEL_BUILD_TESTS=OFF",
            "-DORVEL_BUILD_BENCHMARKS=OFF",
            "-DORVEL_WARNINGS_AS_ERRORS=OFF",
            "-DPython3_EXECUTABLE=" + interpreter,
        ]
        try:
            import pybind11

            options.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass  # CMake finds Debian's pybind11-dev by itself
        if shutil.which("ninja") and not (folder / "CMakeCache.txt").exists():
            options.append("-GNinja")
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(folder), *options], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(folder), "--target", "orvel_python", "--parallel", jobs], check=True)
        built = folder / "python" / "orvel" / Path(self.get_ext_filename(ext.name)).name
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        # As the Debian package holds it: without the debugging information (a small part of the size).
        if shutil.which("strip"):
            subprocess.run(["strip", "--strip-unneeded", "--remove-section=.comment", str(target)], check=True)


BUILD.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["orvel"],
    package_dir={"orvel": "src/python/orvel"},
    package_data={"orvel": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("orvel._orvel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
    zip_safe=False,
)
