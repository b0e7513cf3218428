"""pip install . into a virtual environment, and python3 -m build's wheel into another one, each then running the
package's tests against what was installed (from a folder outside the source tree, without PYTHONPATH)."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TESTS = ["test_orvel.py", "test_columns.py"]


def run(command: list[str], cwd: str, env: dict[str, str]) -> None:
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
    assert done.returncode == 0, " ".join(command) + "\n" + done.stdout[-4000:] + done.stderr[-4000:]


def environment() -> dict[str, str]:
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    return env


def venv_python(folder: str, env: dict[str, str]) -> str:
    # The system's site packages give the venv pytest, NumPy and pandas (nothing is downloaded here).
    run([sys.executable, "-m", "venv", "--system-site-packages", os.path.join(folder, "venv")], folder, env)
    return os.path.join(folder, "venv", "bin", "python")


def run_tests_with(python: str, folder: str, env: dict[str, str]) -> None:
    # The installed package, not the build tree's or the source tree's.
    located = subprocess.run([python, "-c", "import orvel; print(orvel.__file__)"], cwd=folder, env=env,
                             capture_output=True, text=True, check=True).stdout
    assert located.startswith(os.path.join(folder, "venv")), located
    run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", folder,
         *[str(ROOT / "tests" / "python" / t) for t in TESTS]], folder, env)


def test_pip_install_into_a_venv() -> None:
    env = environment()
    with tempfile.TemporaryDirectory() as folder:
        python = venv_python(folder, env)
        run([python, "-m", "pip", "install", "-q", "--no-build-isolation", "--no-index", str(ROOT)], folder, env)
        run_tests_with(python, folder, env)


def test_the_wheel_into_a_fresh_venv() -> None:
    env = environment()
    with tempfile.TemporaryDirectory() as folder:
        wheels = os.path.join(folder, "wheels")
        run([sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", wheels, str(ROOT)], folder, env)
        [wheel] = os.listdir(wheels)
        assert wheel.startswith("orvel-") and wheel.endswith(".whl"), wheel
        python = venv_python(folder, env)
        run([python, "-m", "pip", "install", "-q", "--no-index", os.path.join(wheels, wheel)], folder, env)
        run_tests_with(python, folder, env)
