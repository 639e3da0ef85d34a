"""The files beside the tables, read back by other readers.

Runs wosnet with --csv on real exports (UTF-8 with and without a byte-order
mark, and one turned into Windows-1252) and checks:
- every CSV file is RFC 4180 as Python's csv module reads it, UTF-8 with a
  byte-order mark, and holds the values dbfread reads from its table (memo
  text inline, character values without trailing blanks, numbers as text);
- a .cpg file "UTF-8" stands beside every table of a UTF-8 export and beside
  none of a Windows-1252 one, and one left by an earlier run goes; so does a
  CSV file of an earlier run when a run has no --csv;
- GDAL takes the encoding from the .cpg (when ogrinfo is installed).

Usage: table_files.py WOSNET TESTS_DATA_DIR
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

import dbfread

TABLES = ["data", "core", "au", "af", "em", "cs", "csau", "cr", "de", "id", "wc", "wc10",
          "cs1", "words", "edgelist", "clusters"]
# Bytes Windows-1252 leaves unassigned: read as Latin-1.
UNASSIGNED_1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def as_utf8(raw, width):
    """A value's text: UTF-8 as it is, a character cut at the end of a full
    column left out, anything else read as Windows-1252."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError as error:
        if width and len(raw) == width and error.reason == "unexpected end of data":
            return raw[:error.start].decode("utf-8")
    return "".join(chr(b) if b in UNASSIGNED_1252 else bytes([b]).decode("cp1252") for b in raw)


def expected_rows(path):
    """The table's rows as text, read by dbfread (as Latin-1, which gives back
    every byte, then decoded here)."""
    table = dbfread.DBF(path, encoding="latin-1")
    rows = []
    for record in table:
        row = []
        for field in table.fields:
            value = record[field.name]
            if field.type == "C":
                row.append(as_utf8(value.encode("latin-1"), field.length))
            elif field.type == "M":
                row.append(as_utf8((value or "").encode("latin-1"), 0))
            else:
                row.append(value)
        rows.append(row)
    return [f.name for f in table.fields], [f.type for f in table.fields], rows


def check_csv(folder, table):
    dbf = os.path.join(folder, table + ".dbf")
    path = os.path.join(folder, table + ".csv")
    with open(path, "rb") as f:
        data = f.read()
    check(data.startswith(b"\xef\xbb\xbf"), f"{path}: no byte-order mark")
    check(data.endswith(b"\r\n"), f"{path}: does not end with CR LF")
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        check(False, f"{path}: not UTF-8 ({error})")
        return
    with open(path, encoding="utf-8-sig", newline="") as f:
        read = list(csv.reader(f, strict=True))
    names, types, rows = expected_rows(dbf)
    check(read[0] == names, f"{path}: header {read[0]} is not {names}")
    check(len(read) - 1 == len(rows), f"{path}: {len(read) - 1} rows, the table {len(rows)}")
    for number, (got, want) in enumerate(zip(read[1:], rows), start=1):
        same = len(got) == len(want)
        for value, expected, kind in zip(got, want, types):
            if kind in "CM":
                same = same and value == expected
            elif expected is None:
                same = same and value == ""
            else:
                same = same and float(value) == float(expected)
        if not same:
            check(False, f"{path} row {number}: {got[:6]} is not {want[:6]}")
            return
    return len(rows)


def run(folder, args):
    result = subprocess.run([WOSNET] + args, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(result.returncode == 0, f"wosnet {args}: status {result.returncode}: "
                                  f"{result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8", errors="replace")


def code_pages(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".cpg"))


def main():
    data_dir = os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="wosnet-table-files-")
    try:
        # A Windows-1252 export: kthwos-1's letters as Windows saves them.
        latin = os.path.join(work, "kthwos-1252.txt")
        with open(os.path.join(data_dir, "kthwos-1.txt"), encoding="utf-8") as f:
            text = f.read()
        check(any(ord(c) > 127 for c in text), "kthwos-1 has no letter beyond ASCII")
        with open(latin, "wb") as f:
            f.write(text.encode("cp1252", errors="replace"))
        cases = [
            (os.path.join(data_dir, "kthwos-1.txt"), "country", True),
            (os.path.join(data_dir, "izsle-1.txt"), "author", True),  # byte-order mark
            (os.path.join(data_dir, "bibliometrix-1.txt"), "institution", True),
            (latin, "country", False),
        ]
        folder = os.path.join(work, "run")
        os.mkdir(folder)
        for export, level, utf8 in cases:
            name = os.path.basename(export)
            summary = run(folder, ["--level", level, "--csv", export])
            written = [t for t in TABLES if os.path.exists(os.path.join(folder, t + ".dbf"))]
            check(f"CSV files: {', '.join(t + '.csv' for t in written)}\n" in summary,
                  f"{name}: the summary does not name the CSV files of {written}")
            rows = 0
            for table in written:
                rows += check_csv(folder, table) or 0
            wanted = sorted(t + ".cpg" for t in written) if utf8 else []
            check(code_pages(folder) == wanted,
                  f"{name}: .cpg files {code_pages(folder)}, wanted {wanted}")
            for page in code_pages(folder):
                with open(os.path.join(folder, page), "rb") as f:
                    check(f.read() == b"UTF-8", f"{name}: {page} does not hold UTF-8")
            print(f"{name} at {level} level: {len(written)} CSV files, {rows} rows as dbfread "
                  f"reads them; {len(code_pages(folder))} .cpg files")
            if utf8 and shutil.which("ogrinfo"):
                info = subprocess.run(["ogrinfo", "-ro", "-so", "-al", "-mdd", "SHAPEFILE",
                                       os.path.join(folder, "au.dbf")],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
                check(b"SOURCE_ENCODING=UTF-8" in info,
                      f"{name}: GDAL does not take UTF-8 from au.cpg: {info[-300:]}")

        # The CSV copies of a run with --csv go with a run without it.
        run(folder, ["--level", "country", os.path.join(data_dir, "kthwos-1.txt")])
        left = sorted(n for n in os.listdir(folder) if n.endswith(".csv"))
        check(left == [], f"CSV files of the earlier run left: {left}")
        check(len(code_pages(folder)) == len(TABLES), f"after kthwos-1: {code_pages(folder)}")
        # A run that reuses the tables keeps their encoding.
        run(folder, ["--reuse-tables", "--level", "author", "--csv"])
        check(len(code_pages(folder)) == len(TABLES), f"after reuse: {code_pages(folder)}")
        check(check_csv(folder, "core") == 95, "core.csv of the reused tables")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("all table files read back")


if __name__ == "__main__":
    WOSNET = os.path.abspath(sys.argv[1])
    main()
