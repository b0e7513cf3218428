"""The Dask example on a generated 2,000,000-row frame and four workers, against the same conversion in one
process (the example compares the two frames itself and fails when they differ)."""
import subprocess
import sys
from pathlib import Path

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "dask_convert.py"


def test_the_cluster_gives_the_single_process_result() -> None:
    run = subprocess.run([sys.executable, str(EXAMPLE), "--rows", "2000000", "--workers", "4"],
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "2000000 rows on 4 workers" in run.stdout
    assert "the same as in one process" in run.stdout
