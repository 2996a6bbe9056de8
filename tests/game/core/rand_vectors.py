#!/usr/bin/env python3
"""Reference vectors for the game's random numbers, computed apart from the
program: a lagged subtractive generator over 55 16-bit entries, seeded from a
seed counter. Prints the C++ table that rand_test.cpp holds."""


def table(seed):
    a = b = seed
    entries = []
    for _ in range(55):
        t = (a + b + 31013) % 65536
        e = (t * t >> 8) % 65536
        entries.append(e)
        a, b = b, e
    return entries


def draws(entries, count):
    p = 54
    out = []
    for _ in range(count):
        out.append(entries[p])
        q = (p + 1) % 55
        k = (q + 23) % 55
        entries[k] = (entries[k] - entries[p]) % 65536
        p = q
    return out


def main():
    # (seed of the table, the first 12 draws, draws 100 to 103)
    for seed in (0, 1, 2, 5, 65535):
        d = draws(table(seed), 104)
        first = ", ".join(str(v) for v in d[:12])
        late = ", ".join(str(v) for v in d[100:104])
        print("    {%d, {%s}, {%s}}," % (seed, first, late))


if __name__ == "__main__":
    main()
