#!/usr/bin/env python3
"""Regenerates distance_vectors.txt: pairs of positions in central Japan (34.8 to 36.6 degrees
north, 132 to 141 degrees east) with their geodesic distance on the GRS80 ellipsoid, computed by
the `geod` program of PROJ (Debian package proj-bin). Positions are whole milliseconds of arc.
Distances run from a few metres to about 150 kilometres."""

import pathlib
import random
import subprocess

MS_PER_DEG = 3_600_000
LAT_MIN, LAT_MAX = int(34.8 * MS_PER_DEG), int(36.6 * MS_PER_DEG)
LON_MIN, LON_MAX = 132 * MS_PER_DEG, 141 * MS_PER_DEG


def main() -> None:
    rng = random.Random(20240613)
    pairs = []
    for i in range(600):
        lat1 = rng.randrange(LAT_MIN, LAT_MAX)
        lon1 = rng.randrange(LON_MIN, LON_MAX)
        # Offsets spread over five orders of magnitude: up to 0.01, 0.1, 1, 10 and 90 arc-minutes.
        reach = [600, 6_000, 60_000, 600_000, 5_400_000][i % 5]
        lat2 = min(max(lat1 + rng.randrange(-reach, reach + 1), LAT_MIN), LAT_MAX)
        lon2 = min(max(lon1 + rng.randrange(-reach, reach + 1), LON_MIN), LON_MAX)
        pairs.append((lat1, lon1, lat2, lon2))

    query = "".join(
        f"{a / MS_PER_DEG:.9f} {b / MS_PER_DEG:.9f} {c / MS_PER_DEG:.9f} {d / MS_PER_DEG:.9f}\n"
        for a, b, c, d in pairs)
    version = subprocess.run(["geod"], capture_output=True, text=True).stderr.splitlines()[0]
    result = subprocess.run(["geod", "+ellps=GRS80", "-I", "-f", "%.3f", "+units=m"],
                            input=query, capture_output=True, text=True, check=True)
    rows = result.stdout.splitlines()
    assert len(rows) == len(pairs)

    out = pathlib.Path(__file__).with_name("distance_vectors.txt")
    with out.open("w") as f:
        f.write(f"# Geodesic distances on GRS80 from geod ({version.strip()})\n")
        f.write("# lat1_ms lon1_ms lat2_ms lon2_ms metres\n")
        for (a, b, c, d), row in zip(pairs, rows):
            metres = row.split()[2]
            f.write(f"{a} {b} {c} {d} {metres}\n")
    print(f"wrote {len(pairs)} pairs to {out}")


if __name__ == "__main__":
    main()
