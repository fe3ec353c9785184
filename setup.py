"""Builds the module with the project's CMake build and packages what it
makes: the extension tonara.cpython-*.so and its type stub. The version is
the one the top CMakeLists.txt gives the whole project.

TONARA_CMAKE_BUILD_DIR names a build folder to use (one already configured
is only built, not configured again); by default build/python-pip."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*tonara\s+VERSION\s+([0-9.]+)", text).group(1)


class cmake_build(build_ext):
    def build_extension(self, ext):
        folder = pathlib.Path(os.environ.get("TONARA_CMAKE_BUILD_DIR", SOURCE / "build" / "python-pip"))
        if not (folder / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release",
                            "-DTONARA_TESTS=OFF", f"-DTONARA_PYTHON_EXECUTABLE={sys.executable}"],
                           check=True)
        subprocess.run(["cmake", "--build", str(folder), "--target", "tonara_python"], check=True)
        built = sorted((folder / "python").glob("tonara.cpython-*.so")) or sorted(
            (folder / "python").glob("tonara*.so"))
        if not built:
            raise RuntimeError(f"the CMake build in {folder} made no Python module (see its configure output)")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)
        shutil.copyfile(SOURCE / "python" / "tonara.pyi", target.with_name("tonara.pyi"))


setup(version=project_version(), ext_modules=[Extension("tonara", sources=[])],
      cmdclass={"build_ext": cmake_build})
