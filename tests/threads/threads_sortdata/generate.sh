# 120,000 records: a number key with many repeats, a text key, a real key
# and filler; every 40th record repeats the one before it whole.
printf '   5                    0                                                  00000\r\n' >data.dic
printf 'T    1    1   Group                   C      1  6 0                     TST00000\r\n' >>data.dic
printf 'T    2    2   Code                    A      7  4 0                     TST00000\r\n' >>data.dic
printf 'T    3    3   Amount                  D     11  8 2                     TST00000\r\n' >>data.dic
printf 'T    4    4   Filler                  A     19 12 0                     TST00000\r\n' >>data.dic
awk 'BEGIN {
  srand(13)
  for (r = 1; r <= 120000; r++) {
    if (r % 40 != 0)
      line = sprintf("%6d%c%c%c%c%8.2f%012d", int(rand() * 500) - 100, 65 + int(rand() * 3), 65 + int(rand() * 26),
                     65 + int(rand() * 26), 65 + int(rand() * 26), rand() * 2000 - 1000, int(rand() * 1000000000))
    printf "%s\r\n", line
  }
}' >data.dat
