"""Reads an .xlsx or HDF5 file of nimbar-export with Debian's openpyxl or h5py, compares it value
for value with the recording files it came from, and prints what it found as JSON."""
import datetime
import json
import math
import struct
import sys

INVALID = -0.0001112
EPOCH = datetime.datetime(1899, 12, 30)


def records(paths):
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        for at in range(544, len(data) - 79, 80):
            fields = struct.unpack_from("<10d", data, at)
            yield fields[0], fields[1:]


def local_time(days):
    return EPOCH + datetime.timedelta(milliseconds=round(days * 86400000))


def xlsx(path, sources):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    out = {"sheets": book.sheetnames, "mismatches": [], "rows": 0, "notes": []}
    expected = records(sources)
    for name in [n for n in book.sheetnames if n.startswith("Data")]:
        rows = book[name].iter_rows(values_only=True)
        header = list(next(rows))
        if out.setdefault("header", header) != header:
            out["mismatches"].append([name, "header", header])
        channels = len(header) - (1 if header[-1] == "Note" else 0)
        for row in rows:
            t, values = next(expected)
            out["rows"] += 1
            if channels < len(header) and len(row) > channels and row[channels]:
                out["notes"].append([out["rows"], row[channels]])
            if not isinstance(row[0], datetime.datetime) or \
                    abs((row[0] - local_time(t)).total_seconds()) > 0.001:
                out["mismatches"].append([out["rows"], "time", str(row[0])])
            for i, cell in enumerate(row[1:channels]):
                want = None if values[i] == INVALID else values[i]
                if (want is None) != (cell is None) or \
                        (want is not None and not math.isclose(cell, want, rel_tol=1e-15)):
                    out["mismatches"].append([out["rows"], i, cell, want])
    out["left"] = sum(1 for _ in expected)
    info = [list(r) for r in book["Info"].iter_rows(values_only=True)]
    out["info"] = {r[0]: r[1] for r in info if r and r[0]}
    head = next(i for i, r in enumerate(info) if r and r[0] == "Channel")
    out["channels"] = [r for r in info[head:] if r and r[0]]
    return out


def hdf5(path, groups_and_sources):
    import h5py
    import numpy
    out = {"file": {}, "groups": {}}
    with h5py.File(path, "r") as f:
        out["file"] = {k: str(v) for k, v in f.attrs.items()}
        out["names"] = sorted(f.keys())
        for group, sources in groups_and_sources:
            g = f[group]
            time, values = g["time"][()], g["values"][()]
            report = {"attrs": {}, "rows": int(time.shape[0]), "mismatches": [],
                      "shape": list(values.shape), "dtype": str(values.dtype),
                      "compression": g["values"].compression,
                      "chunks": list(g["values"].chunks or [])}
            for k, v in g.attrs.items():
                if isinstance(v, numpy.ndarray):
                    v = [x if not isinstance(x, float) or not math.isnan(x) else "nan"
                         for x in v.tolist()]
                elif isinstance(v, numpy.integer):
                    v = int(v)
                report["attrs"][k] = v
            n = 0
            for n, (t, vals) in enumerate(records(sources)):
                if n >= time.shape[0]:
                    report["mismatches"].append(["missing", n])
                    break
                # The UTC time read back in the local zone is the recorded local time.
                back = datetime.datetime.fromtimestamp(time[n]).replace(tzinfo=None)
                if abs((back - local_time(t)).total_seconds()) > 0.001:
                    report["mismatches"].append([n, "time", float(time[n]), str(back)])
                for i in range(9):
                    got, want = values[n, i], vals[i]
                    if want == INVALID:
                        if not math.isnan(got):
                            report["mismatches"].append([n, i, float(got), "nan"])
                    elif got != want:
                        report["mismatches"].append([n, i, float(got), want])
            steps = numpy.diff(time)
            report["steps"] = sorted(set(float(s) for s in steps))
            out["groups"][group] = report
    return out


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xlsx":
        result = xlsx(path, sys.argv[3:])
    else:
        # GROUP=file,file ...
        pairs = [(a.split("=")[0], a.split("=")[1].split(",")) for a in sys.argv[3:]]
        result = hdf5(path, pairs)
    print(json.dumps(result, default=str))
