"""Prints scripts/bench's tables: each figure beside its floor and the ratio.

  bench_table.py suite BENCH.json        the benchmark suite's medians
  bench_table.py processes HYPERFINE.json MEMORY.tsv
                                         whole processes: medians of time,
                                         peak memory above the floor process
"""
import json
import sys

# Each measure of the suite and the floor it stands beside.
PAIRS = [
    ("encipher 10 MB", "BM_EncryptText", "BM_Floor_CopyText"),
    ("decipher 10 MB", "BM_DecryptText", "BM_Floor_CopyText"),
    ("digest of 4,095 characters", "BM_MD5String", "BM_Floor_QtMd5"),
] + [
    (f"load {label}", f"BM_LoadStore/{args}", f"BM_Floor_ReadRaw/{args}")
    for label, args in [("1,000", "entries:1000/notes:0"), ("10,000", "entries:10000/notes:0"),
                        ("100,000", "entries:100000/notes:0"),
                        ("100,000, a tenth with notes", "entries:100000/notes:1")]
] + [
    (f"save {label}", f"BM_SaveStore/{args}", f"BM_Floor_WriteRaw/{args}")
    for label, args in [("1,000", "entries:1000/notes:0"), ("10,000", "entries:10000/notes:0"),
                        ("100,000", "entries:100000/notes:0"),
                        ("100,000, a tenth with notes", "entries:100000/notes:1")]
] + [
    (f"build the file of {label} (the save's processor work)", f"BM_BuildFile/{args}", None)
    for label, args in [("1,000", "entries:1000/notes:0"), ("100,000", "entries:100000/notes:0"),
                        ("100,000, a tenth with notes", "entries:100000/notes:1")]
] + [
    ("open sealed 1,000", "BM_OpenSealed/1000/iterations:3", "BM_Floor_DeriveKey/iterations:3"),
    ("open sealed 100,000", "BM_OpenSealed/100000/iterations:3", "BM_Floor_DeriveKey/iterations:3"),
    ("save sealed 100,000", "BM_SaveSealed/100000", "BM_SaveStore/entries:100000/notes:0"),
    ("merge two 10,000-entry stores", "BM_MergeTwoWay/10000", "BM_Floor_CollectBoth/10000"),
    ("refill the window's list, 100,000", "BM_UpdatePassList/100000", None),
    ("from Start to the list shown, 100,000", "BM_StartToList/100000", None),
]

PAIRED_LABELS = {
    "BM_SaveBesideFloor/entries:1000/notes:0": "save 1,000",
    "BM_SaveBesideFloor/entries:100000/notes:0": "save 100,000",
    "BM_SaveBesideFloor/entries:100000/notes:1": "save 100,000, a tenth with notes",
}

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def ms(run, key):
    return run[key] * UNIT_MS[run["time_unit"]]


def figure(run):
    return f"{ms(run, 'real_time'):.3g} ms ({ms(run, 'cpu_time'):.3g} cpu)"


def suite(path):
    runs = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("aggregate_name", "median") == "median":
            runs[run["run_name"]] = run
    print(f"{'measure':38} {'Vaultrine':>24} {'floor':>24} {'ratio':>14}")
    for label, name, floor in PAIRS:
        if name not in runs:
            continue
        a = runs[name]
        if floor is None or floor not in runs:
            print(f"{label:38} {figure(a):>24}")
            continue
        b = runs[floor]
        ratio = f"{ms(a, 'real_time') / ms(b, 'real_time'):.2f} ({ms(a, 'cpu_time') / ms(b, 'cpu_time'):.2f})"
        print(f"{label:38} {figure(a):>24} {figure(b):>24} {ratio:>14}")
    paired = [(name, run) for name, run in runs.items() if "ratio" in run]
    if paired:
        print()
        print("Each save beside the floor's write and flush of the same bytes, alternately:")
        print(f"{'measure':38} {'save':>12} {'floor':>12} {'ratio':>8}")
        for name, run in paired:
            label = PAIRED_LABELS.get(name, name)
            print(f"{label:38} {run['save_ms']:9.3g} ms {run['floor_ms']:9.3g} ms {run['ratio']:8.2f}")
    for name, run in runs.items():
        for counter in ("guesses_per_s", "peak_MiB"):
            if counter in run:
                extra = f", floor {run['floor_MiB']:.1f} MiB" if "floor_MiB" in run else ""
                print(f"{name}: {counter} {run[counter]:.4g}{extra}")


def processes(timings, memory):
    results = {r["command"]: r for r in json.load(open(timings))["results"]}
    rows = [line.rstrip("\n").split("\t") for line in open(memory)]
    floor_name = rows[0][0]
    floor_time = results[floor_name]["median"] * 1e3
    floor_peak = float(rows[0][1])
    print(f"{'whole process':44} {'median':>9} {'x floor':>8} {'peak MiB':>9} {'above floor':>12} {'x file':>7}")
    for name, peak_kib, file_bytes in rows:
        median = results[name]["median"] * 1e3
        peak = float(peak_kib) / 1024
        line = f"{name:44} {median:7.1f}ms {median / floor_time:8.2f} {peak:9.1f}"
        if name != floor_name:
            above = peak - floor_peak / 1024
            size = int(file_bytes) / 2**20 if file_bytes else 0
            line += f" {above:10.1f}MiB" + (f" {above / size:7.2f}" if size else "")
        print(line)


if __name__ == "__main__":
    if sys.argv[1] == "suite":
        suite(sys.argv[2])
    else:
        processes(sys.argv[2], sys.argv[3])
