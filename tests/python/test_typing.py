"""The stub of orvel checked by mypy --strict over the README's Python examples and these tests."""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def readme_examples() -> str:
    """The README's "From Python" examples as one module: the doctest lines without their prompts."""
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    section = readme.split("\n## From Python", 1)[1].split("\n## ", 1)[0]
    lines = []
    for block in re.findall(r"```python\n(.*?)```", section, flags=re.S):
        lines += [line[4:] for line in block.splitlines() if line.startswith((">>> ", "... "))]
    return "\n".join(lines) + "\n"


def test_mypy_strict_accepts_the_examples_and_the_tests() -> None:
    with tempfile.TemporaryDirectory() as folder:
        examples = Path(folder) / "readme_examples.py"
        examples.write_text(readme_examples(), encoding="utf-8")
        assert "import orvel" in examples.read_text(encoding="utf-8")
        tests = sorted(str(p) for p in Path(__file__).parent.glob("test_*.py"))
        checked = subprocess.run(
            [sys.executable, "-m", "mypy", "--strict", "--config-file", str(ROOT / "pyproject.toml"),
             "--python-executable", sys.executable, "--cache-dir", os.path.join(folder, "cache"),
             str(examples), *tests],
            capture_output=True, text=True)
        assert checked.returncode == 0, checked.stdout + checked.stderr


def test_a_wrong_call_is_caught() -> None:
    # The stub is what mypy reads: a wrong argument type must be reported, not let through as Any.
    with tempfile.TemporaryDirectory() as folder:
        wrong = Path(folder) / "wrong.py"
        wrong.write_text("import orvel\nx: int = orvel.pack('1')\norvel.convert(['1'], lang='fr')\n")
        checked = subprocess.run(
            [sys.executable, "-m", "mypy", "--strict", "--python-executable", sys.executable,
             "--cache-dir", os.path.join(folder, "cache"), str(wrong)],
            capture_output=True, text=True)
        assert checked.returncode == 1
        assert 'Incompatible types in assignment (expression has type "str"' in checked.stdout
        assert "Literal['de', 'en']" in checked.stdout
