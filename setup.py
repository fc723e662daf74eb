"""Builds the package tavimo128: calc/tavimo128 (the Python layer, its stub
and py.typed) and the extension tavimo128._core, compiled from the encoder's
sources, the C interface's and calc/python/core.cpp, as the CMake build
compiles them. The version is the CMake project's (CMakeLists.txt)."""
import glob
import os
import re
import subprocess
import sys

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ISO_CODES = "/usr/share/iso-codes/json"


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read())
    if not found:
        raise SystemExit("setup.py: no project(... VERSION ...) in CMakeLists.txt")
    return found.group(1)


VERSION = project_version()


def configure(template, target, values):
    """A CMake configure_file of @NAME@ values."""
    with open(os.path.join(HERE, template), encoding="utf-8") as f:
        text = re.sub(r"@(\w+)@", lambda m: values[m.group(1)], f.read())
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


class BuildCore(build_ext):
    """Makes the headers and tables the CMake build generates, then compiles."""

    def run(self):
        generated = os.path.abspath(os.path.join(self.build_temp, "generated"))
        major, minor = (VERSION.split(".") + ["0"])[:2]
        values = {"PROJECT_VERSION": VERSION, "PROJECT_VERSION_MAJOR": major,
                  "PROJECT_VERSION_MINOR": minor}
        configure("cmake/version.h.in", os.path.join(generated, "tavimo", "version.h"), values)
        configure("capi/include/tavimo128_version.h.in",
                  os.path.join(generated, "tavimo128_version.h"), values)
        for name in ("iso_3166-1.json", "iso_4217.json"):
            if not os.path.exists(os.path.join(ISO_CODES, name)):
                raise SystemExit("setup.py: %s/%s not found: install the Debian package iso-codes"
                                 % (ISO_CODES, name))
        gs1 = os.path.join(HERE, "encoder", "gs1")
        subprocess.run([sys.executable, os.path.join(gs1, "make_gs1_table.py"),
                        os.path.join(gs1, "gs1-syntax-dictionary.txt"),
                        os.path.join(ISO_CODES, "iso_3166-1.json"),
                        os.path.join(ISO_CODES, "iso_4217.json"),
                        os.path.join(gs1, "packagetype.txt"), os.path.join(gs1, "mediatype.txt"),
                        os.path.join(generated, "gs1table.inc"),
                        os.path.join(generated, "gs1codes.inc")], check=True)
        for extension in self.extensions:
            extension.include_dirs.append(generated)
        super().run()


core = Pybind11Extension(
    "tavimo128._core",
    sorted(glob.glob("encoder/src/*.cpp")) + ["capi/src/tavimo128.cpp", "calc/python/core.cpp"],
    include_dirs=["encoder/include", "capi/include"],
    cxx_std=20,
    extra_link_args=["-Wl,--version-script=" + os.path.join(HERE, "calc/python/core.map")],
)

# setup.cfg puts setuptools' folders there, away from the CMake build's.
os.makedirs(os.path.join(HERE, "build-python"), exist_ok=True)

setup(
    version=VERSION,
    packages=["tavimo128"],
    package_dir={"tavimo128": "calc/tavimo128"},
    package_data={"tavimo128": ["py.typed", "__init__.pyi"]},
    ext_modules=[core],
    cmdclass={"build_ext": BuildCore},
    zip_safe=False,
)
