"""Builds the extension _tirsolek and the module tirsolek.so with CMake from
the repository's sources (the folder above this one), for the interpreter
that runs this build, and puts both into the package beside its Python
files. The version is the project's, from the top CMakeLists.txt."""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def project_version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        match = re.search(r"project\(tirsolek VERSION ([0-9.]+)", f.read())
    if not match:
        sys.exit("setup.py: no project version in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        jobs = os.environ.get("JOBS", str(min(os.cpu_count() or 2, 8)))
        configure = ["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DTIRSOLEK_BENCH=OFF", f"-DTIRSOLEK_PYTHON={sys.executable}"]
        extra = os.environ.get("TIRSOLEK_CMAKE_FLAGS", "")
        configure += extra.split() if extra else []
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--target", "python_package", "-j", jobs])
        package = os.path.join(build, "python", "tirsolek")
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        built = [f for f in os.listdir(package) if f.startswith("_tirsolek") and f.endswith(".so")]
        if len(built) != 1:
            sys.exit(f"setup.py: expected one extension in {package}, found {built}")
        shutil.copy2(os.path.join(package, built[0]), self.get_ext_fullpath(ext.name))
        shutil.copy2(os.path.join(package, "tirsolek.so"), os.path.join(target, "tirsolek.so"))


setup(
    version=project_version(),
    ext_modules=[Extension("tirsolek._tirsolek", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
