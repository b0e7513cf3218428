"""Times the Python package orvel on a column of designations, beside a plain Python loop over orvel.pack.

    PYTHONPATH=build/python python3 bench/python_bench.py [--count N] [--rounds R] [--distinct]

N values (1,000,000 by default): 60 % numbered minor planets, 30 % provisional designations, 10 % comets, all
unpacked and drawn at random (fixed seed), so repeats occur as in a column of observations; --distinct makes
every value distinct. Each figure is the median of R interleaved rounds (5 by default), the time of the calls
(freeing their results afterwards is not timed). The one-thread figures run on one core; the comparison of two
threads with one runs on the cores the process may use. The machine's load is printed first. It asserts nothing.
"""
import argparse
import os
import random
import statistics
import sys
import threading
import time
import tracemalloc

import orvel

LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXY"
SECOND = "ABCDEFGHJKLMNOPQRSTUVWXYZ"


def designations(count, distinct):
    """`count` unpacked designations: 60 % numbered, 30 % provisional, 10 % comets, in random order."""
    rng = random.Random(20260711)
    values = []
    for i in range(count):
        kind = rng.random()
        if distinct:
            if kind < 0.6:
                values.append(str(1 + i))
            elif kind < 0.9:
                values.append(f"{1900 + i % 125} {LETTERS[i % 24]}{SECOND[(i // 24) % 25]}{(i // 600) % 620 or ''}")
            else:
                values.append(f"C/{1900 + i % 125} {LETTERS[i % 24]}{i // 24 % 99 + 1}")
        elif kind < 0.6:
            values.append(str(rng.randint(1, 800_000)))
        elif kind < 0.9:
            values.append(f"{rng.randint(1990, 2025)} {rng.choice(LETTERS)}{rng.choice(SECOND)}{rng.randint(0, 99) or ''}")
        elif kind < 0.95:
            values.append(f"{rng.randint(1, 450)}P")
        else:
            values.append(f"C/{rng.randint(1990, 2025)} {rng.choice(LETTERS)}{rng.randint(1, 30)}")
    return values


def timed(function, *args):
    """The seconds of one call; its result is let go after the clock stops, so that freeing it is not timed."""
    start = time.perf_counter()
    result = function(*args)
    seconds = time.perf_counter() - start
    del result
    return seconds


def two_threads(function, values):
    """The seconds of `function` on each half of `values` in two threads at once (results freed afterwards)."""
    half = len(values) // 2
    results = [None, None]

    def work(i, part):
        results[i] = function(part)

    threads = [threading.Thread(target=work, args=(i, part)) for i, part in enumerate((values[:half], values[half:]))]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    seconds = time.perf_counter() - start
    del results
    return seconds


def pinned(cores):
    """Runs the measurement on the first `cores` cores the process may use."""
    allowed = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, allowed[:cores])
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--distinct", action="store_true", help="every value distinct")
    args = parser.parse_args()

    values = designations(args.count, args.distinct)
    try:
        import pandas

        series = pandas.Series(values, index=pandas.RangeIndex(args.count)[::-1])
    except ImportError:
        series = None
    load = os.getloadavg()
    print(f"machine: {os.cpu_count()} cores, load {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}; "
          f"Python {sys.version.split()[0]}, orvel {orvel.__version__}")
    print(f"{args.count} values, {len(set(values))} distinct, {args.rounds} rounds, medians")

    one_core = {
        "[orvel.pack(v) for v in values]": lambda: [orvel.pack(v) for v in values],
        "orvel.pack_many(values)": lambda: orvel.pack_many(values),
        "orvel.unpack_many(packed)": None,
        "series.orvel.pack()": (lambda: series.orvel.pack()) if series is not None else None,
        "orvel.convert(values)": lambda: orvel.convert(values),
        "series.orvel.convert() (a DataFrame)": (lambda: series.orvel.convert()) if series is not None else None,
    }
    packed = orvel.pack_many(values)
    one_core["orvel.unpack_many(packed)"] = lambda: orvel.unpack_many(packed)
    times = {label: [] for label, run in one_core.items() if run is not None}
    threaded = {"pack_many, one thread": [], "pack_many, two threads on halves": []}

    allowed = pinned(1)
    try:
        for _ in range(args.rounds):
            for label in times:
                times[label].append(timed(one_core[label]))
    finally:
        os.sched_setaffinity(0, allowed)
    # The threads on any of the cores, so that a core busy with other work does not hold one of them back.
    for _ in range(args.rounds):
        threaded["pack_many, one thread"].append(timed(orvel.pack_many, values))
        threaded["pack_many, two threads on halves"].append(two_threads(orvel.pack_many, values))

    for label, seconds in list(times.items()) + list(threaded.items()):
        median = statistics.median(seconds)
        print(f"{label:<38} {median:8.3f} s  {args.count / median / 1e6:7.2f} M values/s")
    one = statistics.median(threaded["pack_many, one thread"])
    two = statistics.median(threaded["pack_many, two threads on halves"])
    print(f"two threads against one: {one / two:.2f}x")
    loop = statistics.median(times["[orvel.pack(v) for v in values]"])
    print(f"pack_many against the loop: {loop / statistics.median(times['orvel.pack_many(values)']):.1f}x")

    # Memory of the results, apart from the timed rounds (tracing slows every allocation).
    tracemalloc.start()
    results = orvel.convert(values)
    convert_bytes = tracemalloc.get_traced_memory()[0]
    del results
    tracemalloc.stop()
    tracemalloc.start()
    texts = orvel.pack_many(values)
    texts_bytes = tracemalloc.get_traced_memory()[0]
    del texts
    tracemalloc.stop()
    print(f"memory: convert {convert_bytes / args.count:.1f} bytes per result, "
          f"pack_many {texts_bytes / args.count:.1f} bytes per text (the list and the new objects)")


if __name__ == "__main__":
    main()
