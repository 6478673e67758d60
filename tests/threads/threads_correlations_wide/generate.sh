# 1,500 cases of 251 correlated variables, a weight and a group of 500 cases
# each; after the first 600, a fifth of the cases miss about 4% of their
# values (99): wide enough that a group's pair sums go to the threads in
# several blocks, the first ones whole (only their cross-products summed).
awk 'BEGIN {
  printf "   5                    0                                                  00000\r\n" > "data.dic"
  for (v = 1; v <= 251; v++)
    printf "T%5d%5d   %-24sD%7d  6 2%11s          TST00000\r\n", v, v, "Item " v, 6 * v - 5, "99" > "data.dic"
  printf "T  252  252   Weight                  D   1507  5 2                     TST00000\r\n" > "data.dic"
  printf "T  253  253   Group                   C   1512  1 0                     TST00000\r\n" > "data.dic"
  srand(15)
  for (c = 0; c < 1500; c++) {
    base = rand() * 4
    gaps = c >= 600 && rand() < 0.2 ? 0.04 : 0
    for (v = 1; v <= 251; v++) printf "%6.2f", rand() < gaps ? 99 : base * (v % 4) + 3 * rand() > "data.dat"
    printf "%5.2f%1d\r\n", 0.5 + 1.5 * rand(), 1 + int(c / 500) > "data.dat"
  }
}'
