#!/usr/bin/env python3
"""The shape of the code: the largest files and functions, and the public functions of the import and export
library with and without a caller outside it and its tests. Reads the tree with Universal Ctags; prints text.

    tools/code_shape.py [--repo DIR] [--top N] [--callers]
"""
import argparse
import collections
import json
import pathlib
import re
import statistics
import subprocess


def tags(repo, paths, kinds):
    out = subprocess.run(["ctags", "-R", "--languages=C++", "--c++-kinds=" + kinds, "--fields=+neKZS",
                          "--output-format=json", "-o", "-", *paths], cwd=repo, capture_output=True, text=True,
                         check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def sources(repo, folder):
    return [p for p in sorted((repo / folder).rglob("*")) if p.suffix in (".cpp", ".hpp", ".inc") and p.is_file()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repo", default=".", type=pathlib.Path)
    parser.add_argument("--top", default=10, type=int)
    parser.add_argument("--callers", action="store_true", help="list the public functions of mpc_io by caller")
    args = parser.parse_args()
    repo = args.repo.resolve()

    files = [(len(p.read_text(errors="replace").splitlines()), p.relative_to(repo)) for p in sources(repo, "src")]
    files.sort(reverse=True)
    print(f"src: {len(files)} files, {sum(n for n, _ in files)} lines; largest:")
    for n, p in files[:args.top]:
        print(f"  {n:5d}  {p}")

    functions = [t for t in tags(repo, ["src"], "f") if "end" in t]
    lengths = [(t["end"] - t["line"] + 1, f'{t["path"]}:{t["line"]}', t.get("scope", "") + "::" + t["name"])
               for t in functions]
    lengths.sort(reverse=True)
    print(f"functions defined in src: {len(lengths)}, mean {statistics.mean(n for n, *_ in lengths):.1f} lines, "
          f"median {statistics.median(n for n, *_ in lengths):.0f}; over 40 lines: "
          f"{sum(1 for n, *_ in lengths if n > 40)}; longest:")
    for n, where, name in lengths[:args.top]:
        print(f"  {n:4d}  {where}  {name.lstrip(':')}")

    # Public functions of mpc_io: what its headers declare outside classes (free functions), and the member
    # functions of its public classes, by name. A caller is a use of the name in another part of the tree.
    public = [t for t in tags(repo, ["src/mpc_io/include"], "pf")
              if t.get("scopeKind", "namespace") == "namespace" and not t["name"].startswith("operator")]
    names = sorted({t["name"] for t in public})
    outside = [p for folder in ("src/mpc_cli", "src/orvel_app", "src/python", "src/wasm", "tools")
               for p in sources(repo, folder)]
    text = "\n".join(p.read_text(errors="replace") for p in outside)
    used = {n for n in names if re.search(r"\b" + re.escape(n) + r"\b", text)}
    print(f"public free functions of mpc_io (by name): {len(names)}; with a caller outside the library and its "
          f"tests: {len(used)}; without: {len(names) - len(used)}")
    if args.callers:
        print("  with:    " + ", ".join(n for n in names if n in used))
        print("  without: " + ", ".join(n for n in names if n not in used))


if __name__ == "__main__":
    main()
