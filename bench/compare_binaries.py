#!/usr/bin/env python3
"""Times whole runs of two kalvenstat binaries on the same generated data, in
alternated pairs, and prints each run file's median time and peak memory.

    compare_binaries.py OLD NEW [--cases 2000000] [--variables 21] [--pairs 5]
                        [--missing PERCENT] [--shift S] [--cpu 1] [--keep DIR] [RUN...]

The data file holds CASES cases of VARIABLES D fields of width 9: V1 a
linear combination of V3 on plus noise, V2 a code 1-9, the others
reproducible pseudo-random values in [-50, 50), of which about PERCENT in
a hundred are missing (their MD1 code, -99999999); with --shift every value
is S more, in fields of width 15 (data far from 0). Each RUN names one of the
run files below (all of them when none is named). The runs are pinned to
one processor (taskset -c CPU) and measured by /usr/bin/time: elapsed and
processor (user and system) seconds. Used for the
figures of a change to a data pass: within 5 % of time and 2 MB of peak
memory of the commit before it.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

RUNS = {
    "regression": "REGRESSION DICTIN=bench.dic DATAIN=bench.dat\nbench\n\nDEPV=1 VARS=3-{last}\nEND\n",
    "regression_step": "REGRESSION DICTIN=bench.dic DATAIN=bench.dat\nbench\n\n"
                       "DEPV=1 VARS=3-{last} STEP\nEND\n",
    "correlations_regr": "CORRELATIONS DICTIN=bench.dic DATAIN=bench.dat\nbench\nVARS=V1,V3-V{last} PRINT=(REGR)\n",
    "correlations_pair": "CORRELATIONS DICTIN=bench.dic DATAIN=bench.dat\nbench\nVARS=V1,V3-V{last} PRINT=(PAIR)\n",
}


def mixed(case, variable):
    """A reproducible 64-bit pseudo-random integer of the case and variable."""
    x = (case * 0x9E3779B97F4A7C15 + variable * 0xBF58476D1CE4E5B9) & (2**64 - 1)
    x ^= x >> 31
    x = (x * 0x94D049BB133111EB) & (2**64 - 1)
    x ^= x >> 29
    return x


def value(case, variable):
    return (mixed(case, variable) % 1000000) / 10000.0 - 50.0


def write_dictionary(directory, variables, width, decimals):
    """DIRECTORY/bench.dic: V1..VARIABLES, fields of WIDTH side by side."""
    header = "   5                    0".ljust(75) + "00000"
    records = [header]
    for v in range(1, variables + 1):
        record = f"T{v:5d}{v:5d}   {'V' + str(v):24s}D  {width * (v - 1) + 1:5d} {width:2d} {decimals}".ljust(53)
        records.append((record + "-99999999").ljust(72) + "BEN00000")
    (directory / "bench.dic").write_text("\r\n".join(records) + "\r\n")


def write_files(directory, cases, variables, missing, shift):
    width = 15 if shift else 9
    write_dictionary(directory, variables, width, 4)
    with open(directory / "bench.dat", "w") as data:
        lines = []
        for c in range(1, cases + 1):
            xs = [value(c, v) for v in range(3, variables + 1)]
            y = 3.0 + 0.5 * value(c, 0) + sum((k % 5 - 2) * 0.1 * x for k, x in enumerate(xs))
            group = 1 + c % 9
            fields = [f"{x + shift:{width}.4f}" if value(c, 100 + k) + 50 >= missing else f"{-99999999:{width}d}"
                      for k, x in enumerate(xs)]
            lines.append(f"{y + shift:{width}.4f}{group + shift:{width}.4f}" + "".join(fields))
            if len(lines) == 10000:
                data.write("\n".join(lines) + "\n")
                lines = []
        if lines:
            data.write("\n".join(lines) + "\n")


def run_once(binary, directory, name, cpu):
    result = subprocess.run(
        ["/usr/bin/time", "-f", "%e %U %S %M", "taskset", "-c", str(cpu), binary, f"{name}.run", f"{name}.lst"],
        cwd=directory, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    elapsed, user, system, kilobytes = result.stderr.strip().splitlines()[-1].split()
    return float(elapsed), float(user) + float(system), int(kilobytes) / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("runs", nargs="*")
    parser.add_argument("--cases", type=int, default=2000000)
    parser.add_argument("--variables", type=int, default=21)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--missing", type=float, default=0.0)
    parser.add_argument("--shift", type=float, default=0.0)
    parser.add_argument("--cpu", type=int, default=1)
    parser.add_argument("--keep")
    arguments = parser.parse_intermixed_args()
    names = arguments.runs or list(RUNS)
    directory = Path(arguments.keep or tempfile.mkdtemp(prefix="kalv-compare-"))
    directory.mkdir(parents=True, exist_ok=True)
    if not (directory / "bench.dat").exists():
        write_files(directory, arguments.cases, arguments.variables, arguments.missing, arguments.shift)
    for name in names:
        (directory / f"{name}.run").write_text("SET DP=.\n" + RUNS[name].format(last=arguments.variables))
    with open(directory / "bench.dat") as data:
        cases = sum(1 for _ in data)
    print(f"{cases} cases x {arguments.variables} variables in {directory}")
    for name in names:
        figures = {"old": [], "new": []}
        for _ in range(arguments.pairs):
            for which in ("old", "new"):
                binary = os.path.abspath(getattr(arguments, which))
                figures[which].append(run_once(binary, directory, name, arguments.cpu))
        old_time, old_cpu = (statistics.median(f[k] for f in figures["old"]) for k in (0, 1))
        new_time, new_cpu = (statistics.median(f[k] for f in figures["new"]) for k in (0, 1))
        old_memory = max(f[2] for f in figures["old"])
        new_memory = max(f[2] for f in figures["new"])
        print(f"{name:20s} time {old_time:6.2f} s -> {new_time:6.2f} s ({100 * (new_time / old_time - 1):+5.1f} %)"
              f"   cpu {old_cpu:6.2f} s -> {new_cpu:6.2f} s ({100 * (new_cpu / old_cpu - 1):+5.1f} %)"
              f"   peak {old_memory:6.1f} MB -> {new_memory:6.1f} MB ({new_memory - old_memory:+5.1f} MB)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
