"""orvel.convert on a list of values against a plain Python loop calling orvel.pack on each.

    PYTHONPATH=build/python python3 bench/python_bench.py [COUNT]

COUNT values (1,000,000 by default) cycle through 100,000 distinct unpacked provisional designations. Prints the
time and the values per second of both ways; it asserts nothing.
"""
import sys
import time

import orvel

LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXY"
SECOND = "ABCDEFGHJKLMNOPQRSTUVWXYZ"


def values(count):
    distinct = []
    for i in range(100000):
        year = 1990 + i % 35
        distinct.append(f"{year} {LETTERS[i % 24]}{SECOND[(i // 24) % 25]}{(i // 600) % 200 or ''}")
    return [distinct[i % len(distinct)] for i in range(count)]


def timed(label, function, count):
    start = time.perf_counter()
    result = function()
    seconds = time.perf_counter() - start
    print(f"{label:<34} {seconds:8.3f} s  {count / seconds / 1e6:6.2f} M values/s")
    return result


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    data = values(count)
    results = timed("orvel.convert(values, mode='pack')", lambda: orvel.convert(data, mode="pack"), count)
    outputs = timed("[r.output for r in results]", lambda: [r.output for r in results], count)
    packed = timed("[orvel.pack(v) for v in values]", lambda: [orvel.pack(v) for v in data], count)
    print("same outputs:", outputs == packed)


if __name__ == "__main__":
    main()
