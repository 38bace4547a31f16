"""Shared set-up of the evaluation tests: the tool folders on the import
path and the build's programs, from the environment CTest gives."""
import os
import sys

sys.dont_write_bytecode = True
SOURCE_DIR = os.environ.get("TVK_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
BUILD_DIR = os.environ.get("TVK_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
sys.path[:0] = [os.path.join(SOURCE_DIR, "tools", "eval"), os.path.join(SOURCE_DIR, "tools", "fonts")]

PAGEGEN = os.path.join(BUILD_DIR, "tools", "pagegen", "tarvisk-pagegen")
TARVISK = os.path.join(BUILD_DIR, "cli", "tarvisk")
SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
