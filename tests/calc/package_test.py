"""The package tavimo128 as pip installs it: pip install --no-build-isolation
--no-index of a copy of the checkout into a new virtual environment, offline,
with Debian's build tools; then the package is checked for its files (the
compiled module inside it, no C library beside it, type hints) and
module_test.py runs against it, with the copy of the sources gone.

    package_test.py SOURCE_DIR TAVIMO_ENCODE VERSION
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

source, encode, version = sys.argv[1:4]
here = os.path.dirname(os.path.abspath(__file__))


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def main():
    with tempfile.TemporaryDirectory(prefix="tavimo-package-") as scratch:
        copy = os.path.join(scratch, "source")
        shutil.copytree(source, copy, ignore=shutil.ignore_patterns(
            "build", "build-*", ".git", "__pycache__", "*.egg-info"))
        venv = os.path.join(scratch, "venv")
        # Debian's setuptools, wheel and pybind11 are the build tools.
        run([sys.executable, "-m", "venv", "--system-site-packages", venv])
        python = os.path.join(venv, "bin", "python")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
        env.pop("PYTHONPATH", None)
        if shutil.which("ccache"):
            env.update(CC="ccache gcc", CXX="ccache g++")
        run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", copy],
            env=env)
        shutil.rmtree(copy)

        package = subprocess.run(
            [python, "-c", "import os, tavimo128; print(os.path.dirname(tavimo128.__file__))"],
            check=True, capture_output=True, text=True, env=env, cwd=scratch).stdout.strip()
        files = sorted(os.listdir(package))
        print("installed:", package, files)
        problems = []
        if not package.startswith(venv):
            problems.append("tavimo128 comes from %s, not from the virtual environment" % package)
        for name in ("__init__.py", "__init__.pyi", "py.typed"):
            if name not in files:
                problems.append("%s is missing from the package" % name)
        cores = glob.glob(os.path.join(package, "_core*.so"))
        if len(cores) != 1:
            problems.append("one compiled module _core*.so expected, found %s" % cores)
        else:
            libraries = subprocess.run(["ldd", cores[0]], check=True, capture_output=True,
                                       text=True).stdout
            if "tavimo" in libraries:
                problems.append("the compiled module loads a Tavimo library:\n" + libraries)
        if any("libtavimo128" in name for name in files):
            problems.append("a copy of libtavimo128 travels in the package")
        checks = subprocess.run(
            [python, "-c", "import tavimo128; print(tavimo128.__version__); "
                           "print(bool(tavimo128.encode_many.__doc__))"],
            check=True, capture_output=True, text=True, env=env, cwd=scratch).stdout.split()
        if checks != [version, "True"]:
            problems.append("__version__ and docstrings: %s, expected %s" % (checks, [version, "True"]))
        if problems:
            sys.exit("\n".join(problems))

        run([python, os.path.join(here, "module_test.py"), encode],
            env=dict(env, TAVIMO_VERSION=version), cwd=scratch)


main()
