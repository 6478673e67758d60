DATA LIST LIST /a (F8.2) c (F8.0) s (A8) w (F4.0) longs (A60).
BEGIN DATA
1.5 -7 "abc" 2 "This is a fairly long string that will need to span lines ok"
-0.25 5 "xyz" 1 "short"
END DATA.
MISSING VALUES a (LO THRU -1) c (9.5) s ('xyz').
EXPORT OUTFILE='extras-plain.por'.
