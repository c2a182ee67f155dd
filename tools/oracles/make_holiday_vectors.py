#!/usr/bin/env python3
"""Regenerates holiday_vectors.txt: the Japanese national holidays of 2018, 2019 and 2020 (with
the one-off holidays of 2019 and the substitute holidays) from the Python package `holidays`
(Debian package python3-holidays, 0.10.1), and the day type of every date of those years:
2 for a holiday or a Sunday, 1 for a Saturday, 0 for any other day."""

import datetime
import pathlib

import holidays

YEARS = (2018, 2019, 2020)


def main() -> None:
    jp = holidays.Japan(years=list(YEARS))
    lines = [
        "# Japanese holidays from the Python package holidays %s" % holidays.__version__,
        "# H year month day: a national holiday",
        "# D year month day type: 2 holiday or Sunday, 1 Saturday, 0 other",
    ]
    for day in sorted(jp):
        lines.append("H %d %d %d" % (day.year, day.month, day.day))
    day = datetime.date(YEARS[0], 1, 1)
    while day.year <= YEARS[-1]:
        if day in jp or day.weekday() == 6:
            kind = 2
        elif day.weekday() == 5:
            kind = 1
        else:
            kind = 0
        lines.append("D %d %d %d %d" % (day.year, day.month, day.day, kind))
        day += datetime.timedelta(days=1)
    out = pathlib.Path(__file__).with_name("holiday_vectors.txt")
    out.write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
