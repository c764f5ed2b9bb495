#!/usr/bin/env python3
"""Configure-time test: an installed raylib 5.0 is found and named once.

raylib 5.0 installs a CMake package configuration and a raylib.pc that both
say version 4.5.0; brix must read the version from raylib.h instead. This
installs the raylib that the build made from its sources into a temporary
prefix, configures brix against it twice (found by CMake's package search,
then by pkg-config alone) and checks that each configure prints exactly one
line "Window: raylib 5.0".

Usage: raylib_configure_test.py CMAKE SOURCE_FOLDER RAYLIB_BUILD_FOLDER
"""
import os
import subprocess
import sys
import tempfile

EXPECTED = ["-- Window: raylib 5.0"]


def run(command, environment=None):
    return subprocess.run(command, env=environment, capture_output=True, text=True, timeout=300)


def window_lines(cmake, source, build, arguments, environment):
    configure = run([cmake, "-S", source, "-B", build, "-DBRIX_TESTS=OFF", *arguments], environment)
    if configure.returncode != 0:
        raise AssertionError("configure failed:\n" + configure.stdout + configure.stderr)
    return [line for line in configure.stdout.splitlines() if "Window:" in line]


def main():
    cmake, source, raylib_build = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory(prefix="brix-raylib-") as folder:
        prefix = os.path.join(folder, "prefix")
        install = run([cmake, "--install", raylib_build, "--prefix", prefix])
        if install.returncode != 0:
            print("FAIL: cannot install raylib into a prefix:\n" + install.stdout + install.stderr)
            return 1
        # raylib.pc names the prefix chosen when raylib was configured; it
        # is moved here, as a relocated install would be.
        pc_file = os.path.join(prefix, "lib", "pkgconfig", "raylib.pc")
        with open(pc_file, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        lines = [f"prefix={prefix}" if line.startswith("prefix=") else line for line in lines]
        with open(pc_file, "w", encoding="utf-8") as handle:
            handle.write("\n".join(lines) + "\n")
        environment = {
            name: value
            for name, value in os.environ.items()
            if name not in ("PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH", "raylib_DIR")
        }
        with_pkg_config = dict(environment, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        cases = [
            ("CMake package search", [f"-DCMAKE_PREFIX_PATH={prefix}"], environment),
            ("pkg-config alone", ["-DCMAKE_DISABLE_FIND_PACKAGE_raylib=ON"], with_pkg_config),
        ]
        for number, (name, arguments, case_environment) in enumerate(cases):
            lines = window_lines(cmake, source, os.path.join(folder, f"build{number}"), arguments, case_environment)
            if lines != EXPECTED:
                failures.append(f"{name}: Window lines {lines}, expected {EXPECTED}")
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("installed raylib 5.0 found by CMake and by pkg-config, named once as 5.0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
