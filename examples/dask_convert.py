"""Converts the designation column of a Dask DataFrame with orvel, on a local distributed cluster.

    python3 examples/dask_convert.py [--rows N] [--workers W] [--partitions P]

Makes a frame of N observations (2,000,000 by default) with a column "designation", converts the column with
map_partitions over the pandas accessor Series.orvel.convert() on W worker processes (4 by default), and checks
the result against the same conversion in this process. On a real cluster, give Client the scheduler's address
instead of a LocalCluster and install orvel on every worker (pip install . on each machine, or the same wheel):
the code stays the same.
"""
import argparse
import random
import time

import dask.dataframe as dd
import pandas as pd
from dask.distributed import Client, LocalCluster

import orvel

# The frame map_partitions gives back: the six columns of orvel.Result, all of them text.
META = pd.DataFrame({field: pd.Series(dtype=object) for field in orvel.Result._fields})


def convert_partition(frame: pd.DataFrame) -> pd.DataFrame:
    """The Results of one partition's designations, with the partition's index (runs on a worker)."""
    converted: pd.DataFrame = frame["designation"].orvel.convert(lang="en")
    return converted


def convert_frame(frame: dd.DataFrame) -> dd.DataFrame:
    """The conversion of a Dask DataFrame's column "designation", one task per partition."""
    return frame.map_partitions(convert_partition, meta=META)


def observations(rows: int, seed: int = 20260711) -> pd.DataFrame:
    """A frame of `rows` observations: packed designations of numbered and provisional minor planets and comets,
    some missing, each object seen several times."""
    rng = random.Random(seed)
    letters = "ABCDEFGHJKLMNOPQRSTUVWXY"
    objects = [orvel.pack(str(n)) for n in range(1, 3001)]
    objects += [f"K{rng.randint(10, 25)}{rng.choice(letters)}{rng.randint(10, 99)}{rng.choice(letters)}" for _ in range(1500)]
    objects += [f"{rng.randint(1, 400):04d}P" for _ in range(500)] + ["Ceres", ""]
    designations: list[str | None] = [rng.choice(objects) for _ in range(rows)]
    for i in range(0, rows, 997):
        designations[i] = None
    return pd.DataFrame({"designation": designations, "magnitude": [rng.uniform(10, 22) for _ in range(rows)]})


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=2_000_000)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--partitions", type=int, default=16)
    args = parser.parse_args()

    frame = observations(args.rows)
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True) as cluster, Client(cluster):
        start = time.perf_counter()
        converted = convert_frame(dd.from_pandas(frame, npartitions=args.partitions)).compute()
        seconds = time.perf_counter() - start
    pd.testing.assert_frame_equal(converted, frame["designation"].orvel.convert(lang="en"))
    print(f"{args.rows} rows on {args.workers} workers in {seconds:.2f} s; "
          f"{(converted['status'] == 'error').sum()} errors; the same as in one process")


if __name__ == "__main__":
    main()
