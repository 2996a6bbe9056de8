#!/usr/bin/env python3
"""Writes the default ranking record, 862 bytes, as hex lines of 32 bytes:
two equal halves of the fifty history scores (five BCD bytes each, most
significant first), the twenty rows (score, three name letters, face) and
history_next 0. Usage: ranking_default.py > golden/ranking_default.hex"""

ROWS = [(107400, "APE", 1), (98410, "BAT", 2), (89330, "CAT", 3), (76300, "DOG", 4), (60740, "EEL", 5),
        (59630, "FOX", 6), (49890, "GNU", 1), (33960, "HEN", 2), (29430, "IMP", 3), (15640, "JAY", 4),
        (9630, "KIT", 5), (8590, "LEO", 6), (7960, "MOA", 1), (6430, "NAG", 2), (5640, "OWL", 3),
        (4630, "PIG", 4), (3890, "QUA", 5), (2960, "RAM", 6), (1930, "SOL", 1), (640, "TIT", 2)]
HISTORY = [25310, 21350, 31530, 54350, 25400, 3120, 34510, 24350, 34150, 21540, 79830, 18740, 45150,
           85410, 55440, 54350, 98530, 3540, 48310, 31020, 5310, 35840, 46230, 1230, 48350, 53150,
           51530, 81350, 13210, 1300, 46450, 23030, 5310, 54510, 53130, 15330, 54310, 5450, 34810,
           35130, 43110, 51310, 78630, 64510, 34130, 84310, 31320, 53310, 54310, 15180]


def bcd(value):
    digits = "%010d" % value
    return bytes(int(digits[i]) << 4 | int(digits[i + 1]) for i in range(0, 10, 2))


half = b"".join(bcd(v) for v in HISTORY)
half += b"".join(bcd(s) + n.encode() + bytes([f]) for s, n, f in ROWS)
half += bytes([0])
record = half + half
assert len(record) == 862
for i in range(0, len(record), 32):
    print(record[i:i + 32].hex())
